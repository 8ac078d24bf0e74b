#include "namehash.h"

#include <cerrno>
#include <random>
#include <sys/random.h>

namespace zendrik {

namespace {

std::uint64_t RotateLeft(std::uint64_t x, int bits)
{
    return (x << bits) | (x >> (64 - bits));
}

// Up to eight bytes as a little-endian word, with the letters A to Z lowered
// as names are compared: all eight bytes at once, a byte being upper case
// when its high bit is clear and its low seven bits lie from 'A' to 'Z'.
std::uint64_t Word(std::string_view bytes)
{
    std::uint64_t word = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        word |= std::uint64_t{static_cast<unsigned char>(bytes[i])} << (8 * i);
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
    const std::uint64_t low7 = word & ~kHighBits;
    const std::uint64_t atLeastA = low7 + kOnes * (0x80 - 'A');
    const std::uint64_t beyondZ = low7 + kOnes * (0x80 - 'Z' - 1);
    const std::uint64_t upper = atLeastA & ~beyondZ & ~word & kHighBits;
    return word | (upper >> 2);
}

class SipState {
public:
    explicit SipState(const NameHashKey& key)
        : v0(key.k0 ^ 0x736f6d6570736575ull), v1(key.k1 ^ 0x646f72616e646f6dull),
          v2(key.k0 ^ 0x6c7967656e657261ull), v3(key.k1 ^ 0x7465646279746573ull)
    {
    }

    void Compress(std::uint64_t word)
    {
        v3 ^= word;
        Round();
        Round();
        v0 ^= word;
    }

    std::uint64_t Finish()
    {
        v2 ^= 0xff;
        for (int i = 0; i < 4; ++i)
            Round();
        return v0 ^ v1 ^ v2 ^ v3;
    }

private:
    void Round()
    {
        v0 += v1;
        v1 = RotateLeft(v1, 13);
        v1 ^= v0;
        v0 = RotateLeft(v0, 32);
        v2 += v3;
        v3 = RotateLeft(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = RotateLeft(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = RotateLeft(v1, 17);
        v1 ^= v2;
        v2 = RotateLeft(v2, 32);
    }

    std::uint64_t v0, v1, v2, v3;
};

// Drawn once, the first time a name is hashed. getrandom blocks only until
// the system's pool is first filled, long before a desktop session starts.
NameHashKey DrawKey()
{
    std::uint64_t words[2] = {};
    auto* bytes = reinterpret_cast<unsigned char*>(words);
    std::size_t filled = 0;
    while (filled < sizeof words) {
        const ssize_t got = ::getrandom(bytes + filled, sizeof words - filled, 0);
        if (got > 0)
            filled += static_cast<std::size_t>(got);
        else if (got < 0 && errno != EINTR)
            break;
    }
    if (filled < sizeof words) {
        // A kernel without the call: the library's own device reader.
        std::random_device device;
        for (std::uint64_t& word : words)
            word = (std::uint64_t{device()} << 32) | device();
    }
    return {words[0], words[1]};
}

} // namespace

std::uint64_t HashName(std::string_view name, const NameHashKey& key)
{
    SipState state(key);
    std::size_t whole = name.size() - name.size() % 8;
    for (std::size_t i = 0; i < whole; i += 8)
        state.Compress(Word(name.substr(i, 8)));
    state.Compress(Word(name.substr(whole)) | (std::uint64_t{name.size() & 0xff} << 56));
    return state.Finish();
}

std::uint64_t HashName(std::string_view name)
{
    static const NameHashKey key = DrawKey();
    return HashName(name, key);
}

} // namespace zendrik
