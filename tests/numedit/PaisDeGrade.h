// Parents that stand for a grid's inner window, by the class names grids go
// by, and a panel whose name only mentions a grid.
#pragma once

#include "ui/StdCtrls.h"

namespace pais_grade {

class TCustomGrid : public ui::TPanel {
    OX_OBJECT(TCustomGrid, ui::TPanel)
public:
    using ui::TPanel::TPanel;
};

class TwwDBGrid : public TCustomGrid {
    OX_OBJECT(TwwDBGrid, TCustomGrid)
public:
    using TCustomGrid::TCustomGrid;
};

class TcxGridSite : public ui::TPanel {
    OX_OBJECT(TcxGridSite, ui::TPanel)
public:
    using ui::TPanel::TPanel;
};

class TPainelGridLayout : public ui::TPanel {
    OX_OBJECT(TPainelGridLayout, ui::TPanel)
public:
    using ui::TPanel::TPanel;
};

}  // namespace pais_grade
