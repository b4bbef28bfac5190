#pragma once
// Conversions between the element tree's plain values and Qt's.

#include "toolkit/element.hpp"
#include "toolkit/style.hpp"

#include <QColor>
#include <QFont>
#include <QMargins>
#include <QPainterPath>
#include <QPalette>
#include <QRectF>
#include <QString>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <string>

namespace bv::toolkit::qt {

// A length of the element tree in whole pixels, rounded to the nearest.
inline int px(float v) {
    return static_cast<int>(std::lround(v));
}

inline QColor to_qcolor(Color c) {
    return QColor::fromRgbF(c.r, c.g, c.b, c.a);
}

// The colour as a style sheet value.
inline QString css(Color c) {
    auto byte = [](float v) {
        return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
    };
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(byte(c.r))
        .arg(byte(c.g))
        .arg(byte(c.b))
        .arg(byte(c.a));
}

// The inherited palette with `color` in each of the given text roles; without a colour, the
// inherited palette as it is.
inline QPalette text_palette(std::optional<Color> color,
                             std::initializer_list<QPalette::ColorRole> roles) {
    QPalette palette;
    if (color) {
        for (const QPalette::ColorRole role : roles)
            palette.setColor(role, to_qcolor(*color));
    }
    return palette;
}

inline QString to_qstring(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
inline std::string to_std(const QString& s) {
    return s.toUtf8().toStdString();
}

inline QMargins to_margins(const Padding& p) {
    return {static_cast<int>(std::lround(p.left)), static_cast<int>(std::lround(p.top)),
            static_cast<int>(std::lround(p.right)), static_cast<int>(std::lround(p.bottom))};
}

// UTF-16 index in `text` of a UTF-8 byte offset into the same text (clamped).
inline int utf16_index(const std::string& text, std::size_t offset) {
    offset = std::min(offset, text.size());
    int units = 0;
    for (std::size_t i = 0; i < offset;) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        units += len == 4 ? 2 : 1;
        i += len;
    }
    return units;
}

// UTF-8 byte offset of a UTF-16 index into `text`.
inline std::size_t utf8_offset(const QString& text, int index) {
    index = std::clamp(index, 0, static_cast<int>(text.size()));
    return static_cast<std::size_t>(QStringView(text).left(index).toUtf8().size());
}

// A rounded rectangle with its own radius at each corner, each limited to half the shorter side.
QPainterPath rounded_path(const QRectF& rect, const Radius& radius);

} // namespace bv::toolkit::qt
