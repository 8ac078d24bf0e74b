/*
 * Appends the pieces every generated page shares to a page string: lines ending CR LF, the XHTML
 * head and the footnote. AddPageHead starts the page and opens the body. The page's own lines go
 * between, and AddPageEnd closes the page.
 */
#include "pagetext.h"

#include "buildcharset.h"
#include "globalconstants.h"

namespace zendrik {

void AddLine(std::string& page, std::string_view line)
{
    page += line;
    page += "\r\n";
}

void AddPageHead(std::string& page, std::string_view title, std::string_view stylesheet)
{
    AddLine(page, "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
                  "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">");
    AddLine(page, "<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"en\">");
    AddLine(page, "<head>");
    AddLine(page, "   <title>" + std::string(title) + "</title>");
    // The declared charset is read from TheBuildCharset() on each call, not from the album.
    AddLine(page, std::string("   <meta http-equiv=\"Content-Type\" content=\"text/html; charset=") +
                      TheBuildCharset().pageCharset + "\" />");
    // The Generator meta names the program caption and the product website.
    AddLine(page, std::string("   <meta http-equiv=\"Generator\" content=\"") + kProgramCaption + "; " +
                      ProductWebsite() + "\" />");
    AddLine(page, "   <link rel=\"stylesheet\" type=\"text/css\" href=\"" + std::string(stylesheet) + "\" />");
    AddLine(page, "</head>");
    AddLine(page, "<body>");
}

void AddPageEnd(std::string& page)
{
    AddLine(page, std::string("<p class=\"footnote\">Created with <a href=\"") + ProductWebsite() +
                      "\">Zendrik</a></p>");
    AddLine(page, "</body>");
    // Appended directly rather than through AddLine, so the page ends without a trailing CR LF.
    page += "</html>";
}

} // namespace zendrik
