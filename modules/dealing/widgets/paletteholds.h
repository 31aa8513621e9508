// Whether a widget's palette already holds a colour: the dialogs that follow
// quotes set colours only when they change.
#pragma once

#include <QBrush>
#include <QColor>
#include <QPalette>

namespace dealing {
// Whether the palette already holds the colour for the role, set (not
// inherited) and solid in every group: setting it again would copy and
// detach the palette on every quote for nothing.
inline bool PaletteHolds(const QPalette& p, QPalette::ColorRole role, const QColor& colour)
{
    if (!(p.resolve() & (1u << role)))
        return false;
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const QBrush& brush = p.brush(group, role);
        if (brush.style() != Qt::SolidPattern || brush.color() != colour)
            return false;
    }
    return true;
}
} // namespace dealing
