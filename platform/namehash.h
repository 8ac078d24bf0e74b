#pragma once

#include <cstdint>
#include <string_view>

// Hashes of names that are compared without regard to ASCII letter case.
// A hash table of names read from a file must not let the file choose which
// names fall together, so the hash is SipHash-2-4, keyed with a secret drawn
// from the system's random source once per process: without the key no set
// of names can be made to share a hash more than random names do.

namespace zendrik {

struct NameHashKey {
    std::uint64_t k0 = 0;
    std::uint64_t k1 = 0;
};

// SipHash-2-4 of the name's bytes with ASCII letters A to Z lowered.
std::uint64_t HashName(std::string_view name, const NameHashKey& key);

// The same with this process's secret key.
std::uint64_t HashName(std::string_view name);

} // namespace zendrik
