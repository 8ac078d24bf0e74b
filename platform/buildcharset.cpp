/*
 * Picks at compile time the single character set this program is built for, holding both its page
 * name and its iconv name.
 */
#include "buildcharset.h"

namespace zendrik {

namespace {
#if defined(ZENDRIK_CHARSET_LATIN1)
constexpr BuildCharset kCharset{"iso-8859-1", "ISO-8859-1"};
#elif defined(ZENDRIK_CHARSET_LATIN2)
constexpr BuildCharset kCharset{"iso-8859-2", "ISO-8859-2"};
#elif defined(ZENDRIK_CHARSET_CP1250)
constexpr BuildCharset kCharset{"windows-1250", "WINDOWS-1250"};
#else
#error "Define one of ZENDRIK_CHARSET_LATIN1, ZENDRIK_CHARSET_LATIN2, ZENDRIK_CHARSET_CP1250"
#endif
} // namespace

const BuildCharset& TheBuildCharset()
{
    // The object lives in static storage, so the returned reference stays valid for the whole run.
    return kCharset;
}

} // namespace zendrik
