#pragma once

#include <stdexcept>

namespace zendrik {

// An error of the generator with a fixed text, such as
// "Invalid Photo Size Selected.".
class AlbumError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace zendrik
