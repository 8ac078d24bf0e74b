#pragma once

#include <string>
#include <string_view>

// What the photo pages and the index pages share: their line ends, their head
// and their footnote. Nothing is escaped: the album's text goes into the
// pages byte for byte.

namespace zendrik {

// Every line of a page ends CR LF, except the closing "</html>".
void AddLine(std::string& page, std::string_view line);

// The document type, the html element and the whole head, then "<body>".
void AddPageHead(std::string& page, std::string_view title, std::string_view stylesheet);

// The footnote, the end of the body and "</html>" without a line end.
void AddPageEnd(std::string& page);

} // namespace zendrik
