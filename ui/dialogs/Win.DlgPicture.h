#pragma once
// TDlgPicture: the tool window that shows the picture of the choice a customised parameter (gas
// injector type, pressure sensor type, ...) holds, and follows the parameter's variable while it
// is open. One window at a time: showing another replaces it, a second click on the same
// activator closes it, and it closes when the page changes. Pictures are the language-independent
// ".jpg" files of the resource folder, named "_" + the choice's untranslated name reduced by
// PictureFileNamePart; a missing picture falls back to the one named "NO", then to the label
// "Error while loading picture". The picture fills the window above the Close button and grows with
// it; the window takes the keys when it opens, so Esc closes it. Main thread only.

#include "Win.DlgToolWindow.h"

#include <QStringList>
#include <cstdint>

template <typename T>
class TCustomParam;
class QImage;
class QLabel;
class TAdvGlowButton;
struct TVariableChange;

// The file-name part of a choice's picture: five replace-all passes, in this order, each a single
// pass from left to right (so three blanks give two): ":" by " ", "," by " ", "/" by " ", two
// blanks by one, " " by "_".
QString PictureFileNamePart(const QString& RawName);

class TDlgPicture : public TDlgToolWindow {
    Q_OBJECT
public:
    explicit TDlgPicture(QWidget* AOwner = nullptr);
    ~TDlgPicture() override;

    TToolWindowType GetWindowType() const override { return TWT_ONE_PAGE; }

    // Opens the window of Param's current choice beside Activator (closes it when Activator's
    // window is the one open).
    static void ShowPicture(TCustomParam<std::uint8_t>* Param, QObject* Activator);
    // The open window, or nullptr.
    static TDlgPicture* Instance();

    // The binding's handler: caption and picture of the variable's value.
    void PictureChanged(const TVariableChange& Change);

    QLabel* ImgPicture;
    QLabel* LblError;
    TAdvGlowButton* AdvGwBClose;
    // The file-name part last asked for ("_" + name part + ".jpg" was tried first).
    QString LastPictureName() const { return FLastPictureName; }
    // The name parts the last change looked up, in order: the choice's, then the fallback's when
    // the first was missing.
    QStringList TriedPictureNames() const { return FTriedPictureNames; }

protected:
    void resizeEvent(QResizeEvent* Event) override;

private:
    bool LoadPicture(QImage& Picture, const QString& NamePart);
    // The picture stretched to the window above the button strip, the button in its corner.
    void LayoutControls();
    // The program's own drawing of the choice, at the picture's size.
    QImage DrawnPicture() const;

    TCustomParam<std::uint8_t>* FCurrentParam = nullptr;
    // The choice whose drawing is shown (drawn again at a new size); -1 for a loaded picture.
    int FDrawnChoice = -1;
    QString FLastPictureName;
    QStringList FTriedPictureNames;
};
