#pragma once
// What the OBD pages share: the hidden connection-status panel each page carries (bound by
// TBindingUtils::BindObdConnectionStatusPanelControls), the page panel's colour from the styles,
// and small builders for the labels and frames of absolute-geometry forms. Main thread only.

#include <QString>

class QCheckBox;
class QPixmap;
class QLabel;
class QWidget;
class TAdvGlowButton;
class TAdvSmoothPanel;
class TUIStateOBD;

namespace ObdPageParts {

// The panel "AdvPanelOBDStatus" with its smooth label "AdvLblOBDStatus", warning image
// "ImgOBDStatus" and circular progress "AdvCirOBDStatus", in that order; hidden until its
// visibility flag shows it.
TAdvSmoothPanel* CreateStatusPanel(QWidget* Parent, int Left, int Top, int Width, int Height);
// The check-engine lamp, 36 x 36: ImageIndex 0 unlit, 1 lit.
QPixmap CheckEnginePicture(int ImageIndex);
// The styles' window colour on the page panel; nothing without styles.
void ApplyPageColor(QWidget* PnlPage);
QLabel* Label(QWidget* Parent, const char* Name, const QString& Caption, int Left, int Top, int Width,
              int Height);
// A value label in a sunken frame (the form's small panels).
QLabel* ValuePanel(QWidget* Parent, const char* Name, const QString& Caption, int Left, int Top, int Width,
                   int Height);
QCheckBox* CheckBox(QWidget* Parent, const char* Name, const QString& Caption, int Left, int Top, int Width,
                    int Height);

// Binds the OBD corrections type (GwBType's menu) and the inverted-corrections box of the
// configuration and OSA pages, with the warn panels "PnlOBDCorrectionsType" and
// "PnlOBDCorrectionsInverted" found under Page; answers the latter.
QWidget* BindCorrectionsTypeAndInversion(TUIStateOBD* Ui, QWidget* Page, TAdvGlowButton* GwBType,
                                         QCheckBox* ChBInverted, const QString& Category);

}  // namespace ObdPageParts
