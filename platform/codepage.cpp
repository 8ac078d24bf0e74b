#include "codepage.h"

#include "buildcharset.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>
#include <stdexcept>

namespace zendrik::codepage {

namespace {

// One iconv conversion; the descriptor is closed when the object goes.
class Converter {
public:
    Converter(const char* to, const char* from) : FHandle(iconv_open(to, from))
    {
        if (FHandle == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("No conversion from ") + from + " to " + to);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    ~Converter() { iconv_close(FHandle); }

    // Converts text; at every character that cannot be converted, `onFailure`
    // is asked for the replacement (returning false stops the conversion).
    template <typename OnFailure>
    bool Convert(std::string_view text, std::string& out, size_t skipLength, OnFailure onFailure)
    {
        char* in = const_cast<char*>(text.data());
        size_t inLeft = text.size();
        char buffer[1024];
        while (inLeft > 0) {
            char* outPtr = buffer;
            size_t outLeft = sizeof buffer;
            size_t result = iconv(FHandle, &in, &inLeft, &outPtr, &outLeft);
            out.append(buffer, static_cast<size_t>(outPtr - buffer));
            if (result != static_cast<size_t>(-1))
                continue;
            if (errno == E2BIG)
                continue;
            if (!onFailure(out))
                return false;
            // Skip the offending sequence: a whole UTF-8 character where we
            // can tell its length, else one byte.
            size_t skip = skipLength ? std::min(inLeft, skipLength) : SequenceLength(in, inLeft);
            in += skip;
            inLeft -= skip;
        }
        return true;
    }

private:
    // The lead byte and the continuation bytes that really follow it, up to
    // the length the lead byte announces: a sequence cut short must not take
    // the characters after it along.
    static size_t SequenceLength(const char* text, size_t left)
    {
        auto lead = static_cast<unsigned char>(text[0]);
        size_t length = 1;
        if (lead >= 0xF0 && lead < 0xF8)
            length = 4;
        else if (lead >= 0xE0 && lead < 0xF0)
            length = 3;
        else if (lead >= 0xC0 && lead < 0xE0)
            length = 2;
        size_t skip = 1;
        while (skip < length && skip < left && (static_cast<unsigned char>(text[skip]) & 0xC0) == 0x80)
            ++skip;
        return skip;
    }

    iconv_t FHandle;
};

bool IsAscii(std::string_view text)
{
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

} // namespace

std::string ToUtf8(std::string_view text)
{
    if (IsAscii(text))
        return std::string(text);
    std::string out;
    out.reserve(text.size() * 2);
    Converter converter("UTF-8", TheBuildCharset().iconvName);
    converter.Convert(text, out, 1, [](std::string& o) {
        o += '?'; // a byte the code page leaves undefined
        return true;
    });
    return out;
}

std::string FromUtf8(std::string_view utf8)
{
    if (IsAscii(utf8))
        return std::string(utf8);
    std::string out;
    out.reserve(utf8.size());
    Converter converter(TheBuildCharset().iconvName, "UTF-8");
    converter.Convert(utf8, out, 0, [](std::string& o) {
        o += '?';
        return true;
    });
    return out;
}

std::optional<std::string> FromUtf8Exact(std::string_view utf8)
{
    std::string out;
    Converter converter(TheBuildCharset().iconvName, "UTF-8");
    if (!converter.Convert(utf8, out, 0, [](std::string&) { return false; }))
        return std::nullopt;
    return out;
}

} // namespace zendrik::codepage
