#pragma once
// TAdvSmoothTileList: a list of coloured tiles in rows of one column, each with a text and a tag.
// Tiles share the list's height (Rows of them, TileMargin pixels around and between them); the
// mouse hovers, selects and clicks them. A tile's fill comes from the appearance of its state and
// may be changed per tile by OnTileFill just before it is painted. Painted from its own size and
// fonts, so the resize helper scales it like any widget. Main thread only.

#include "AdvSmoothPanel.h"

#include <QFont>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

enum TTileState { tsNormal, tsHovered, tsSelected, tsDisabled, tsMaximized };

struct TAdvSmoothTile {
    QString Text;
    int Tag = 0;
    bool Enabled = true;
};

// The looks by state: the small view is a tile in the list, the large view a maximised one.
struct TAdvSmoothTileAppearance {
    TGDIPFill SmallViewFill;
    TGDIPFill SmallViewFillSelected;
    TGDIPFill SmallViewFillHover;
    TGDIPFill SmallViewFillDisabled;
    TGDIPFill LargeViewFill;
    QFont SmallViewFont;
    QFont SmallViewFontSelected;
    QFont SmallViewFontHover;
    QFont LargeViewFont;
};

class TAdvSmoothTileList : public QWidget {
    Q_OBJECT
public:
    // Index is the tile's position in the list.
    using TTileEvent = std::function<void(TAdvSmoothTileList* Sender, int Index)>;
    using TTileFillEvent =
        std::function<void(TAdvSmoothTileList* Sender, int Index, TTileState State, TGDIPFill& Fill)>;

    explicit TAdvSmoothTileList(QWidget* AParent = nullptr);

    TAdvSmoothTileAppearance& TileAppearance() { return FAppearance; }
    const TAdvSmoothTileAppearance& TileAppearance() const { return FAppearance; }

    // Appends a tile; answers its index.
    int AddTile(const QString& Text, int Tag);
    void Clear();
    int Count() const { return static_cast<int>(FTiles.size()); }
    const TAdvSmoothTile& Tile(int Index) const { return FTiles.at(static_cast<std::size_t>(Index)); }
    void SetTileEnabled(int Index, bool Value);

    // The rows the height is shared among (at least 1).
    int Rows() const { return FRows; }
    void SetRows(int Value);
    int TileMargin() const { return FTileMargin; }
    void SetTileMargin(int Value);

    // -1 for none.
    int SelectedTile() const { return FSelected; }
    void ClearSelection();
    int HoveredTile() const { return FHovered; }
    TTileState TileState(int Index) const;
    // Where tile Index stands in the list (empty when the tile is not in a visible row).
    QRect TileRect(int Index) const;
    // The tile under a point; -1 for none.
    int TileAt(const QPoint& Pos) const;

    TTileEvent OnTileClick;
    TTileFillEvent OnTileFill;
    TTileEvent OnTileEnter;
    TTileEvent OnTileLeave;

protected:
    void paintEvent(QPaintEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void leaveEvent(QEvent* Event) override;

private:
    void SetHovered(int Index);

    TAdvSmoothTileAppearance FAppearance;
    std::vector<TAdvSmoothTile> FTiles;
    int FRows = 1;
    int FTileMargin = 5;
    int FSelected = -1;
    int FHovered = -1;
    int FPressed = -1;
};
