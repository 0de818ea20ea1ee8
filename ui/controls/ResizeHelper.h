#pragma once
// TResizeHelper scales a form or container's contents with its size. Given a target, it records
// the design geometry and font height of the target and of every named control below it; later
// UpdateTarget computes the width, height and font factors since then and moves, sizes and
// re-fonts every recorded control, with the parents' alignment suspended meanwhile so that each
// container lays out once. Controls can be excluded, or allowed only to move or only to change
// size. Controls on a notebook page are also listed per page, so one page can be rescaled alone
// (UpdatePage). A font height follows the Delphi sign convention: negative is the character
// height in pixels. Main thread only.

#include <QFont>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

class QWidget;
class TRWPage;

class TResizeInfo {
public:
    explicit TResizeInfo(QWidget* AControl) { Assign(AControl); }
    // Records the control now; may move and size, not ignored.
    void Assign(QWidget* AControl);
    // A label with automatic size, or a control filling its parent: never sized by the helper.
    bool IsAutoSized() const;

    QWidget* FControl = nullptr;
    int FFontHeight = 0;
    int FLeft = 0;
    int FTop = 0;
    int FWidth = 0;
    int FHeight = 0;
    bool FIsIgnored = false;
    bool FCanUpdateSize = true;
    bool FCanUpdateLocation = true;
};

// The infos in recording order with a lookup by control; the two always hold the same infos.
class TResizeInfoList {
public:
    explicit TResizeInfoList(bool OwnsObjects = true) : FOwnsObjects(OwnsObjects) {}
    virtual ~TResizeInfoList();
    TResizeInfoList(const TResizeInfoList&) = delete;
    TResizeInfoList& operator=(const TResizeInfoList&) = delete;

    void Add(TResizeInfo* Info);
    TResizeInfo* GetByControl(const QWidget* Control) const { return FLookup.value(Control, nullptr); }
    int IndexOf(const QWidget* Control) const;
    TResizeInfo* GetItem(int Index) const { return FItems[std::size_t(Index)]; }
    int Count() const { return int(FItems.size()); }
    // Removes (and frees, when owning) the info of Control.
    void Remove(const QWidget* Control);
    void Clear();

private:
    bool FOwnsObjects;
    std::vector<TResizeInfo*> FItems;
    QHash<const QWidget*, TResizeInfo*> FLookup;
};

// The infos of the controls on one notebook page (not owned).
class TInfosForPage : public TResizeInfoList {
public:
    TInfosForPage() : TResizeInfoList(false) {}
    QWidget* FParent = nullptr;
    TResizeInfo* FParentInfo = nullptr;
};

class TResizeHelper : public QObject {
    Q_OBJECT
public:
    enum TResizeChildrenPolicy { rcpPreferControls, rcpComponents, rcpControls };
    using TNotifyEvent = std::function<void(QObject* Sender)>;
    using TUpdateControlEvent = std::function<void(TResizeInfo* Info)>;
    using TUpdateControlFontEvent = std::function<void(TResizeInfo* Info, int FontHeight)>;

    explicit TResizeHelper(QObject* AOwner = nullptr);
    ~TResizeHelper() override;

    QWidget* Target() const { return FTarget; }
    // A new target: every recorded info goes and the target's tree is recorded.
    void SetTarget(QWidget* Value);
    void SetControlInfo(QWidget* Control, TInfosForPage* PageList = nullptr);
    TResizeInfo* GetControlInfo(const QWidget* Control) const { return FResizeInfos.GetByControl(Control); }
    TResizeInfo* AddIgnoredControl(QWidget* Control, bool CanUpdateLocation, bool CanUpdateSize);
    // Takes a recorded control's present geometry as its recorded one (at the last rescaling's
    // factors), so that later rescalings start from a layout code set after the recording.
    void UpdateControlInfo(const QWidget* Control);
    // The helper of Control's window that has recorded Control, or null.
    static TResizeHelper* RecordingHelper(const QWidget* Control);
    void UpdateTarget();
    // Gives a recorded control the font of the last rescaling again, fitted to the caption it shows
    // now (for a value a page has just put in).
    void RefitFont(const QWidget* Control);
    // The same for every recorded control (after a change of language).
    void RefitFonts();
    void UpdatePage(QWidget* Page);

    bool AutoFormCreate() const { return FAutoFormCreate; }
    void SetAutoFormCreate(bool Value);
    bool AutoFormShow() const { return FAutoFormShow; }
    void SetAutoFormShow(bool Value);
    bool AutoFormResize() const { return FAutoFormResize; }
    void SetAutoFormResize(bool Value);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value) { FEnabled = Value; }
    bool IgnoreNonameControls() const { return FIgnoreNonameControls; }
    void SetIgnoreNonameControls(bool Value) { FIgnoreNonameControls = Value; }
    TResizeChildrenPolicy ResizeChildrenPolicy() const { return FResizeChildrenPolicy; }
    void SetResizeChildrenPolicy(TResizeChildrenPolicy Value) { FResizeChildrenPolicy = Value; }
    QWidget* ParentForm() const { return FParentForm; }
    const TResizeInfoList& ResizeInfos() const { return FResizeInfos; }
    TInfosForPage* InfosOfPage(const QWidget* Page) const;
    bool Resizing() const { return FResizing; }

    TNotifyEvent OnAfterCreate;
    TNotifyEvent OnAfterResize;
    TNotifyEvent OnAfterShow;
    TUpdateControlFontEvent OnUpdateControlFont;
    TUpdateControlEvent OnUpdateControlLocation;
    TUpdateControlEvent OnUpdateControlSize;

    double FWidthScale = 1.0;
    double FHeightScale = 1.0;
    double FFontScale = 1.0;

    // A control's font height (negative: pixels) and the way to set one.
    static int FontHeightOf(const QWidget* Control);
    static void SetFontHeight(QWidget* Control, int Height);
    // Labels, check boxes and radio buttons are recorded also without a name (captions of the
    // design).
    static bool IsUnnamedCaption(const QWidget* Control);
    // Lowers the font of a caption (label, check box, radio button, plain button, group title) that
    // would be cut at Height until it fits, by at most a third.
    static void FitCaptionFont(QWidget* Control, int Height);
    // Font, lowered until Text fits Width pixels, by at most a third (as FitCaptionFont): for
    // captions painted in a room of their own (grid headers, glow buttons, recorder names).
    static QFont WidthFittingFont(QFont Font, const QString& Text, int Width);

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void ControlDestroyed(QObject* Control);
    void HookForm();
    bool CanRescale() const;
    void ComputeFactors();
    QWidget* CoverTarget();
    void UpdateFont(TResizeInfo* Info);
    void SizeInfo(TResizeInfo* Info);
    void MoveInfo(TResizeInfo* Info);
    int Scaled(int Value, double Scale) const;

    QPointer<QWidget> FTarget;
    TResizeInfoList FResizeInfos;
    std::vector<std::unique_ptr<TInfosForPage>> FInfosByPage;
    QPointer<QWidget> FParentForm;
    bool FAutoFormCreate = false;
    bool FAutoFormShow = false;
    bool FAutoFormResize = false;
    bool FEnabled = true;
    bool FIgnoreNonameControls = true;
    TResizeChildrenPolicy FResizeChildrenPolicy = rcpPreferControls;
    bool FResizing = false;
    bool FDestroying = false;
    bool FCreateHookRan = false;
};
