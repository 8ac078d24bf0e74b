#pragma once

// What the decoder and the encoder share of libjpeg: its fatal errors turned
// into a jump back to the caller, with the message kept, and the memory
// libjpeg itself takes.

#include "jpeg.h"

#include <bit>
#include <csetjmp>
#include <cstdint>
#include <cstdio>

#include <jpeglib.h>

// libjpeg reports a fatal error by calling error_exit, which must not return.
// Throwing a C++ exception from there would unwind through libjpeg's C frames,
// so error_exit longjmps back to a setjmp in the small function that made the
// libjpeg calls; each such function holds only trivially destructible locals,
// calls nothing that may throw, and returns false on failure. The jpeg object
// and the output buffer live in a guard owned by the caller, whose destructor
// releases them on every path; the caller turns a failure into a JpegError.
// Rows are handed to a sink only in plain C++ code between those calls, so
// whatever the sink throws never meets a libjpeg frame either.

namespace zendrik::jpeg::internal {

// The decoder writes and the encoder reads 32-bit pixels as bytes B, G, R, A.
static_assert(std::endian::native == std::endian::little,
              "Bitmap32 pixels are B, G, R, A in memory only on little-endian machines");

// Standard layout with libjpeg's manager first, so error_exit can get from
// the pointer libjpeg hands it to the jump buffer and message.
struct ErrorHandler {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

inline void ExitOnError(j_common_ptr cinfo)
{
    auto* handler = reinterpret_cast<ErrorHandler*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, handler->message);
    std::longjmp(handler->jump, 1);
}

// Warnings (e.g. a truncated file, whose missing part libjpeg fills in) are
// not errors and not worth printing.
inline void IgnoreMessage(j_common_ptr) {}

inline void InstallHandler(ErrorHandler& handler)
{
    jpeg_std_error(&handler.manager);
    handler.manager.error_exit = ExitOnError;
    handler.manager.output_message = IgnoreMessage;
    handler.message[0] = '\0';
}

inline void SetMessage(ErrorHandler& handler, const char* text)
{
    std::snprintf(handler.message, sizeof handler.message, "%s", text);
}

// libjpeg's tables, pools and its (de)compression object, measured at well
// under this.
inline constexpr uint64_t kLibraryBytes = uint64_t{64} << 10;

inline uint64_t RoundUp(uint64_t value, uint64_t step)
{
    return (value + step - 1) / step * step;
}

} // namespace zendrik::jpeg::internal
