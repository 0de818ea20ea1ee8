/*
 * Splits the name list that the enumeration macro receives, and builds programming-error messages
 * with their marker prefixes.
 */
#include "Lib.Types.h"

namespace OrvexEnumDetail {
// Splits at each comma and trims blanks only, not tabs. "a, b" gives "a" and "b". Empty text gives
// one empty name, and a trailing comma adds an empty last name, because the loop runs while pos <=
// size. The views point into Text.
std::vector<std::string_view> SplitNames(const char* Text) {
    std::vector<std::string_view> names;
    std::string_view all(Text);
    std::size_t pos = 0;
    while (pos <= all.size()) {
        std::size_t comma = all.find(',', pos);
        if (comma == std::string_view::npos) {
            comma = all.size();
        }
        std::string_view item = all.substr(pos, comma - pos);
        while (!item.empty() && item.front() == ' ') {
            item.remove_prefix(1);
        }
        while (!item.empty() && item.back() == ' ') {
            item.remove_suffix(1);
        }
        names.push_back(item);
        pos = comma + 1;
    }
    return names;
}
}  // namespace OrvexEnumDetail

EProgrammingError::EProgrammingError(const QString& Msg) : Exception(QStringLiteral("$$$$  ") + Msg) {}

EProgrammingError::EProgrammingError(const QString& Msg, std::initializer_list<TVarRec> Args)
    : EProgrammingError(Msg, TVarRecs(Args)) {}

EProgrammingError::EProgrammingError(const QString& Msg, const TVarRecs& Args)
    : Exception(Format(QStringLiteral("$$$$ ") + Msg, Args)) {}
