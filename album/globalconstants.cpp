/*
 * Hands the rest of the program the website, donation page, author name and author e-mail fixed
 * when the program is built.
 */
#include "globalconstants.h"

namespace zendrik {

const char* ProductWebsite() { return ZENDRIK_WEBSITE; }
const char* DonationPage() { return ZENDRIK_DONATION_PAGE; }
const char* AuthorName() { return ZENDRIK_AUTHOR_NAME; }
const char* AuthorEmail() { return ZENDRIK_AUTHOR_EMAIL; }

} // namespace zendrik
