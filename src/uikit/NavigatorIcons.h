#pragma once
// The navigator's glyphs, drawn rather than loaded, so they look the same
// under every icon theme (and under none, as on a bare workstation).

#include "uikit/DbNavigator.h"

#include <QIcon>

namespace uikit {

class NavigatorIcons {
public:
    static QIcon icon(DbNavigator::Button button);
};

} // namespace uikit
