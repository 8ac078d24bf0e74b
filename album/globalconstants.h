#pragma once

// Names and addresses the whole program shares. The addresses are chosen when
// the program is built.

namespace zendrik {

inline constexpr const char* kProgramName = "Zendrik";
inline constexpr const char* kProgramVersion = "1.6.0";
inline constexpr const char* kProgramCaption = "Zendrik 1.6.0";

const char* ProductWebsite();
const char* DonationPage();
const char* AuthorName();
const char* AuthorEmail();

} // namespace zendrik
