/*
 * Parses an edit mask into a list of slots, one per position, and converts between the stored text
 * and the edit text. The edit text has one character for each slot: a literal, an entered
 * character or the blank. accept decides which characters may fill a slot, and isLiteral is the
 * bounds check that other methods lean on. Separators are taken from Formats() while parsing, so a
 * later change there does not reach an existing mask.
 */
#include "ui/mask.h"

#include "ui/format.h"

namespace ui {

EditMask::EditMask(const QString& definition) : definition_(definition) {
    // The last two unescaped ";" separate the save flag and the blank character.
    QStringList fields;
    // The backslash stays in the field so that the second pass still sees the escape: "00\;00;0;_"
    // gives the mask "00\;00", the flag "0" and the blank "_".
    QString cur;
    for (int i = 0; i < definition.size(); ++i) {
        const QChar c = definition[i];
        if (c == u'\\' && i + 1 < definition.size()) {
            cur += c;
            cur += definition[++i];
        } else if (c == u';') {
            fields << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    fields << cur;
    const QString mask = fields.value(0);
    if (fields.size() > 1 && !fields[1].isEmpty()) saveLiterals_ = fields[1][0] != u'0';
    if (fields.size() > 2 && !fields[2].isEmpty()) blank_ = fields[2][0];

    Case cs = Case::None;
    for (int i = 0; i < mask.size(); ++i) {
        const QChar c = mask[i];
        Slot s;
        s.charCase = cs;
        // A continue here goes on with the for loop, so "!", ">" and "<" set a state without
        // taking a position. In ">LL<>00" both letters become upper-case and the mask has four
        // slots.
        switch (c.unicode()) {
        case '!':
            leadingBlanks_ = true;
            continue;
        case '>':
            cs = Case::Upper;
            continue;
        case '<':
            if (i + 1 < mask.size() && mask[i + 1] == u'>') {
                cs = Case::None;
                ++i;
            } else {
                cs = Case::Lower;
            }
            continue;
        case '\\':
            if (i + 1 < mask.size())
                s.literal = mask[++i];
            else
                continue;
            break;
        case 'L':
            s.kind = Kind::Letter;
            s.required = true;
            break;
        case 'l':
            s.kind = Kind::Letter;
            break;
        case 'A':
            s.kind = Kind::AlphaNum;
            s.required = true;
            break;
        case 'a':
            s.kind = Kind::AlphaNum;
            break;
        case 'C':
            s.kind = Kind::Any;
            s.required = true;
            break;
        case 'c':
            s.kind = Kind::Any;
            break;
        case '0':
            s.kind = Kind::Digit;
            s.required = true;
            break;
        case '9':
            s.kind = Kind::Digit;
            break;
        case '#':
            s.kind = Kind::DigitSign;
            break;
        case ':':
            s.literal = Formats().TimeSeparator;
            break;
        case '/':
            s.literal = Formats().DateSeparator;
            break;
        case '_':
            s.literal = u' ';
            break;
        default:
            s.literal = c;
        }
        slots_.push_back(s);
    }
}

bool EditMask::isLiteral(int pos) const {
    // A position outside the mask counts as literal, so isRequired and accept can test a position
    // before they index slots_.
    return pos < 0 || pos >= size() || slots_[size_t(pos)].kind == Kind::Literal;
}

bool EditMask::isRequired(int pos) const {
    return !isLiteral(pos) && slots_[size_t(pos)].required;
}

QChar EditMask::accept(int pos, QChar c) const {
    // The blank is refused even where the kind would allow it, since in the edit text it stands
    // for an unfilled position.
    if (isLiteral(pos) || c.isNull() || c == blank_) return {};
    const Slot& s = slots_[size_t(pos)];
    bool ok = false;
    switch (s.kind) {
    case Kind::Letter:
        ok = c.isLetter();
        break;
    case Kind::AlphaNum:
        ok = c.isLetterOrNumber();
        break;
    case Kind::Any:
        ok = c.isPrint();
        break;
    case Kind::Digit:
        ok = c >= u'0' && c <= u'9';
        break;
    case Kind::DigitSign:
        ok = (c >= u'0' && c <= u'9') || c == u'+' || c == u'-';
        break;
    case Kind::Literal:
        break;
    }
    if (!ok) return {};
    if (s.charCase == Case::Upper) return c.toUpper();
    if (s.charCase == Case::Lower) return c.toLower();
    return c;
}

QString EditMask::blankEditText() const {
    QString out;
    for (const Slot& s : slots_)
        out += s.kind == Kind::Literal ? s.literal : blank_;
    return out;
}

QString EditMask::editTextFromText(const QString& text) const {
    QString out = blankEditText();
    if (saveLiterals_) {
        for (int i = 0; i < size() && i < text.size(); ++i) {
            if (isLiteral(i)) continue;
            const QChar a = accept(i, text[i]);
            if (!a.isNull()) out[i] = a;
        }
        return out;
    }
    // Without literals the characters fill the editable positions in order.
    int pos = nextEditable(0);
    for (QChar c : text) {
        if (pos >= size()) break;
        const QChar a = accept(pos, c);
        if (!a.isNull()) out[pos] = a;
        // Moves on even after a refused character, so a space keeps its place: with "99/99" and
        // blank "_", "1 34" gives "1_/34".
        pos = nextEditable(pos + 1);
    }
    return out;
}

QString EditMask::textFromEditText(const QString& editText) const {
    QString out;
    for (int i = 0; i < size(); ++i) {
        const QChar c = i < editText.size() ? editText[i] : blank_;
        if (isLiteral(i)) {
            if (saveLiterals_) out += slots_[size_t(i)].literal;
        } else {
            out += c == blank_ ? QChar(u' ') : c;
        }
    }
    if (!saveLiterals_) {
        // Optional blanks go to the end, or to the start with "!".
        const QString t = out.trimmed();
        if (t.isEmpty()) return {};
        // Only one side is trimmed: " 12 " becomes " 12" with "!" and "12 " without it. Blanks
        // between characters stay.
        if (leadingBlanks_) {
            int e = int(out.size());
            while (e > 0 && out[e - 1] == u' ')
                --e;
            return out.left(e);
        }
        int b = 0;
        while (b < out.size() && out[b] == u' ')
            ++b;
        return out.mid(b);
    }
    // With saved literals the text has one character per slot, so an unfilled "99/99" still gives
    // five characters; isBlank tells whether anything was entered.
    return out;
}

// A space counts as missing too, and so does a required position past the end of a short text.
int EditMask::firstMissing(const QString& editText) const {
    for (int i = 0; i < size(); ++i)
        if (isRequired(i) && (i >= editText.size() || editText[i] == blank_ || editText[i] == u' ')) return i;
    return -1;
}

bool EditMask::isBlank(const QString& editText) const {
    for (int i = 0; i < size(); ++i)
        if (!isLiteral(i) && i < editText.size() && editText[i] != blank_ && editText[i] != u' ')
            return false;
    return true;
}

// Starts at pos itself and returns size() when no editable position follows. The bound must stay
// in the loop, because isLiteral is true outside the mask.
int EditMask::nextEditable(int pos) const {
    if (pos < 0) pos = 0;
    while (pos < size() && isLiteral(pos))
        ++pos;
    return pos;
}

// Searches to the left, from pos itself, and gives -1 when there is no editable position.
int EditMask::prevEditable(int pos) const {
    if (pos >= size()) pos = size() - 1;
    while (pos >= 0 && isLiteral(pos))
        --pos;
    return pos;
}

} // namespace ui
