#pragma once
// The images data module: the program's image lists. ActionsLarge holds the action pictures by
// action image index; menus and buttons scale them to their size.
//
// The pictures, and which index shows which picture, are this program's own choice: the action
// list fixes only a few indexes (4 close, 9 connection schemas, 55 the engine menu's marker, 75 a
// warning, 124 and 125 check and uncheck all), and TActionImage keeps those. Each picture is the
// desktop icon theme's icon of a freedesktop name where the theme has one, otherwise a picture
// drawn here, so the list is whole on any desktop and offscreen. Which action shows which picture
// is the image table beside the action catalogue (App.ActionCatalogue). Main thread only.

#include <QObject>

class QIcon;
class QImage;
class QSize;
class TImageList;

// The pictures of ActionsLarge by index.
enum TActionImage : int {
    aiNone = -1,
    aiStatus = 0,
    aiUpdateFirmware = 1,
    aiConnect = 2,
    aiPort = 3,
    aiClose = 4,
    aiOffline = 5,
    aiOpen = 6,
    aiSave = 7,
    aiFactorySettings = 8,
    aiSchemas = 9,
    aiLock = 10,
    aiUnlock = 11,
    aiLanguage = 12,
    aiRecordStart = 13,
    aiRecordStop = 14,
    aiClear = 15,
    aiOptions = 16,
    aiSearch = 17,
    aiNext = 18,
    aiPrevious = 19,
    aiAdd = 20,
    aiErrors = 21,
    aiRead = 22,
    aiErrorActions = 23,
    aiInjectorsTest = 24,
    aiOtherTests = 25,
    aiWorkshop = 26,
    aiDriverPanel = 27,
    aiConfiguration = 28,
    aiAutoSetup = 29,
    aiModel = 30,
    aiMap = 31,
    aiCorrsMap = 32,
    aiLinearCorrs = 33,
    aiAdaptation = 34,
    aiAutoJump = 35,
    aiOscilloscope = 36,
    aiAngle = 37,
    aiEngine = 38,
    aiObd = 39,
    aiLiveData = 40,
    aiEmulation = 41,
    aiDebug = 42,
    aiReadings = 43,
    aiReadingsSmall = 44,
    aiDisconnect = 45,
    aiMarker = 55,
    aiWarning = 75,
    aiFlagFirst = 80,  // the 16 language flags, in the order of the language actions
    aiFlagLast = aiFlagFirst + 15,
    aiCheckAll = 124,
    aiUncheckAll = 125,
};

class TAdvGlowButton;

class TImages : public QObject {
    Q_OBJECT
public:
    explicit TImages(QObject* AOwner = nullptr);
    ~TImages() override;

    TImageList* ActionsLarge() const { return FActionsLarge; }
    // The settings picture (index 0) at 16 and at 24 pixels: the Options buttons of the calibration
    // pages take the small list while they are under 33 pixels high.
    TImageList* SettingsSmall() const { return FSettingsSmall; }
    TImageList* SettingsLarge() const { return FSettingsLarge; }
    // Gives an Options button the settings picture of the list that suits its height.
    static void ApplySettingsImages(TAdvGlowButton* Button);
    // The warnings button's pictures: 0 warnings pending, 1 the other blink phase, 2 only update
    // offers pending.
    TImageList* ImLWarnings() const { return FImLWarnings; }

    // The picture drawn for an index of ActionsLarge (null for an index without a picture); the
    // theme's icon takes its place where the theme has one.
    static QIcon DrawnActionImage(int Index);
    // The program's own drawing of a customised choice (a plain diagram of the part with its name)
    // for the picture window, where no picture file of it is installed: gas injectors, pressure
    // sensors, driver panels and gas level sensors, by the parameter's name. Null for any other.
    static QImage ChoicePicture(const QString& ParamName, const QString& ChoiceName, const QSize& Size);

private:
    TImageList* FActionsLarge;
    TImageList* FSettingsSmall;
    TImageList* FSettingsLarge;
    TImageList* FImLWarnings;
};

// The program-wide images data module, set while the first one lives.
extern TImages* Images;
