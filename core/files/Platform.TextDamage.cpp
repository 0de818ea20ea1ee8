/*
 * Finds the two signs of damage in a file's lines in one pass and words them for the user:
 * FindTextDamage counts the NUL characters and notes the cut last line, Reasons turns the result
 * into translated sentences, and QuoteLine shortens a line for such a message.
 */
#include "Platform.TextDamage.h"

#include "Lib.Rtl.h"
#include "Lib.Translate.h"

#include <algorithm>
#include <limits>

QStringList TTextDamage::Reasons() const {
    QStringList reasons;
    if (CutLine > 0) {
        reasons << Format(Translate("The file ends early, in the middle of line %d."), {CutLine});
    }
    if (Nuls > 0) {
        // Nuls is a qsizetype; it is clamped to the int range so the %d argument cannot wrap to a
        // negative count.
        reasons << Format(
            Translate("The file holds %d NUL characters, the first in line %d."),
            {static_cast<int>(std::min<qsizetype>(Nuls, std::numeric_limits<int>::max())), FirstNulLine});
    }
    return reasons;
}

TTextDamage FindTextDamage(const QStringList& Lines, bool LastLineCut) {
    TTextDamage damage;
    if (LastLineCut && !Lines.isEmpty()) {
        damage.CutLine = static_cast<int>(Lines.size());
    }
    for (qsizetype i = 0; i < Lines.size(); ++i) {
        const qsizetype nuls = Lines[i].count(QChar(0));
        // Only the first line holding a NUL sets FirstNulLine; later lines add to the count alone.
        if (nuls > 0 && damage.Nuls == 0) {
            damage.FirstNulLine = static_cast<int>(i + 1);
        }
        damage.Nuls += nuls;
    }
    return damage;
}

QString QuoteLine(const QString& Line, qsizetype Length) {
    QString text = Line.left(Length);
    for (QChar& c : text) {
        if (!c.isPrint()) {
            c = QLatin1Char('?');
        }
    }
    if (Line.size() > Length) {
        text += QStringLiteral("...");
    }
    return text;
}
