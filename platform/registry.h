#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>

// The per-user key "\Software\Zendrik\" and its sub-keys. Every value is a
// string. The program hands the core an implementation; tests use the
// in-memory one.

namespace zendrik {

class RegistryKey {
public:
    virtual ~RegistryKey() = default;

    // The value's text, or nothing when the sub-key or the value is missing.
    virtual std::optional<std::string> ReadValue(const std::string& subKey,
                                                 const std::string& name) const = 0;
    virtual void WriteValue(const std::string& subKey, const std::string& name,
                            const std::string& value) = 0;

    // A value that exists is returned unchanged, also when empty.
    std::string ReadString(const std::string& subKey, const std::string& name,
                           const std::string& defaultValue) const
    {
        return ReadValue(subKey, name).value_or(defaultValue);
    }
};

class MemoryRegistryKey : public RegistryKey {
public:
    std::optional<std::string> ReadValue(const std::string& subKey,
                                         const std::string& name) const override
    {
        auto it = FValues.find({subKey, name});
        if (it == FValues.end())
            return std::nullopt;
        return it->second;
    }

    void WriteValue(const std::string& subKey, const std::string& name,
                    const std::string& value) override
    {
        FValues[{subKey, name}] = value;
    }

private:
    std::map<std::pair<std::string, std::string>, std::string> FValues;
};

} // namespace zendrik
