#pragma once
// Enumerations as the controller and the files see them: numbered from 0 in declaration order,
// one byte wide, with their names (for messages and files) and a bit-set type over them.

#include <QString>
#include <bitset>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

template <typename E>
struct TEnumTraits;  // Count and Text (the declaration's names, comma separated)

namespace OrvexEnumDetail {
constexpr int CountItems(const char* Text) {
    int count = 1;
    bool any = false;
    for (; *Text; ++Text) {
        if (*Text == ',') {
            ++count;
        } else if (*Text != ' ') {
            any = true;
        }
    }
    return any ? count : 0;
}
std::vector<std::string_view> SplitNames(const char* Text);
}  // namespace OrvexEnumDetail

// Declares `enum Name : std::uint8_t { values }` and its traits.
#define ORVEX_ENUM(Name, ...)                                                         \
    enum Name : std::uint8_t { __VA_ARGS__ };                                         \
    template <>                                                                       \
    struct TEnumTraits<Name> {                                                        \
        static constexpr const char* Text = #__VA_ARGS__;                             \
        static constexpr int Count = OrvexEnumDetail::CountItems(#__VA_ARGS__);       \
        static_assert(Count > 0 && Count <= 256, "an enumeration must fit one byte"); \
    }

template <typename E>
constexpr int EnumCount() {
    return TEnumTraits<E>::Count;
}

template <typename E>
const std::vector<std::string_view>& EnumNames() {
    static const std::vector<std::string_view> names = OrvexEnumDetail::SplitNames(TEnumTraits<E>::Text);
    return names;
}

// The declared name of a value; empty for an ordinal outside the enumeration.
template <typename E>
QString EnumName(E Value) {
    const auto& names = EnumNames<E>();
    const auto ordinal = static_cast<std::size_t>(Value);
    if (ordinal >= names.size()) {
        return {};
    }
    return QString::fromLatin1(names[ordinal].data(), static_cast<qsizetype>(names[ordinal].size()));
}

template <typename E>
std::optional<E> EnumFromName(const QString& Name) {
    const auto& names = EnumNames<E>();
    const QByteArray latin = Name.toLatin1();
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == std::string_view(latin.constData(), static_cast<std::size_t>(latin.size()))) {
            return static_cast<E>(i);
        }
    }
    return std::nullopt;
}

// True when Ordinal names a value of E (a byte read from the controller or a file may not).
template <typename E>
constexpr bool EnumInRange(int Ordinal) {
    return Ordinal >= 0 && Ordinal < TEnumTraits<E>::Count;
}

// Delphi's `set of E`: bit n stands for ordinal n.
template <typename E>
class TSet {
public:
    static constexpr int Size = TEnumTraits<E>::Count;

    constexpr TSet() = default;
    TSet(std::initializer_list<E> Values) {
        for (E v : Values) {
            Include(v);
        }
    }
    static TSet All() {
        TSet s;
        s.FBits.set();
        return s;
    }

    bool Contains(E Value) const { return FBits.test(static_cast<std::size_t>(Value)); }
    void Include(E Value) { FBits.set(static_cast<std::size_t>(Value)); }
    void Exclude(E Value) { FBits.reset(static_cast<std::size_t>(Value)); }
    bool IsEmpty() const { return FBits.none(); }
    int Count() const { return static_cast<int>(FBits.count()); }
    void Clear() { FBits.reset(); }

    TSet operator+(const TSet& Other) const { return TSet(FBits | Other.FBits); }
    TSet operator-(const TSet& Other) const { return TSet(FBits & ~Other.FBits); }
    TSet operator*(const TSet& Other) const { return TSet(FBits & Other.FBits); }
    TSet& operator+=(const TSet& Other) {
        FBits |= Other.FBits;
        return *this;
    }
    TSet& operator-=(const TSet& Other) {
        FBits &= ~Other.FBits;
        return *this;
    }
    bool operator==(const TSet& Other) const { return FBits == Other.FBits; }
    bool operator!=(const TSet& Other) const { return FBits != Other.FBits; }
    // Other is a subset of this set.
    bool ContainsAll(const TSet& Other) const { return (Other.FBits & ~FBits).none(); }

    template <typename F>
    void ForEach(F&& Fn) const {
        for (int i = 0; i < Size; ++i) {
            if (FBits.test(static_cast<std::size_t>(i))) {
                Fn(static_cast<E>(i));
            }
        }
    }
    const std::bitset<Size>& Bits() const { return FBits; }

private:
    explicit TSet(const std::bitset<Size>& Bits) : FBits(Bits) {}
    std::bitset<Size> FBits;
};
