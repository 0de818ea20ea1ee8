#include "ResizeHelper.h"

#include "AdvGlowButton.h"
#include "ControlAlign.h"
#include "Lib.Rtl.h"
#include "RegCompVerInfo.h"
#include "RwNotebook.h"

#include <QCheckBox>
#include <QEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QWidget>
#include <cmath>
#include <exception>
#include <vector>

namespace {

// The unit's entry in the component version registry.
const TComponentVersionRegistration RegisterVersion("ResizeHelper", "$Revision: 11157 $",
                                                    "$Date: 2016-08-10 10:00:00 +0200 $");

// The living helpers (main thread), so that finding the one that recorded a control asks each
// helper's index instead of walking the window's tree.
std::vector<TResizeHelper*>& LivingHelpers() {
    static std::vector<TResizeHelper*> helpers;
    return helpers;
}

bool IsBelow(const QObject* Object, const QObject* Ancestor) {
    for (const QObject* o = Object; o; o = o->parent()) {
        if (o == Ancestor) {
            return true;
        }
    }
    return false;
}

}  // namespace

// --- TResizeInfo

void TResizeInfo::Assign(QWidget* AControl) {
    FControl = AControl;
    FFontHeight = TResizeHelper::FontHeightOf(AControl);
    // A Qt form's size is its client size.
    FLeft = AControl->x();
    FTop = AControl->y();
    FWidth = AControl->width();
    FHeight = AControl->height();
    FCanUpdateSize = true;
    FCanUpdateLocation = true;
    FIsIgnored = false;
}

bool TResizeInfo::IsAutoSized() const {
    if (qobject_cast<QLabel*>(FControl) && FControl->property("AutoSize").toBool()) {
        return true;
    }
    return GetAlign(FControl) == alClient;
}

// --- TResizeInfoList

TResizeInfoList::~TResizeInfoList() {
    Clear();
}

void TResizeInfoList::Add(TResizeInfo* Info) {
    FItems.push_back(Info);
    FLookup.insert(Info->FControl, Info);
}

int TResizeInfoList::IndexOf(const QWidget* Control) const {
    for (std::size_t i = 0; i < FItems.size(); ++i) {
        if (FItems[i]->FControl == Control) {
            return int(i);
        }
    }
    return -1;
}

void TResizeInfoList::Remove(const QWidget* Control) {
    const int index = IndexOf(Control);
    if (index < 0) {
        return;
    }
    TResizeInfo* info = FItems[std::size_t(index)];
    FItems.erase(FItems.begin() + index);
    FLookup.remove(Control);
    if (FOwnsObjects) {
        delete info;
    }
}

void TResizeInfoList::Clear() {
    if (FOwnsObjects) {
        for (TResizeInfo* info : FItems) {
            delete info;
        }
    }
    FItems.clear();
    FLookup.clear();
}

// --- TResizeHelper

TResizeHelper::TResizeHelper(QObject* AOwner) : QObject(AOwner) {
    LivingHelpers().push_back(this);
    // The form whose events are hooked: the owner, or the first form up a chain of controls.
    if (auto* widget = qobject_cast<QWidget*>(AOwner)) {
        FParentForm = widget->window();
    }
    SetAutoFormCreate(true);
    SetAutoFormResize(true);
}

TResizeHelper::~TResizeHelper() {
    FDestroying = true;
    std::erase(LivingHelpers(), this);
    if (FParentForm) {
        FParentForm->removeEventFilter(this);
    }
    for (int i = 0; i < FResizeInfos.Count(); ++i) {
        if (QWidget* control = FResizeInfos.GetItem(i)->FControl) {
            disconnect(control, &QObject::destroyed, this, nullptr);
        }
    }
    FInfosByPage.clear();
    FResizeInfos.Clear();
}

int TResizeHelper::FontHeightOf(const QWidget* Control) {
    const QFont font = Control->font();
    if (font.pixelSize() > 0) {
        return -font.pixelSize();
    }
    return -int(Round(font.pointSizeF() * 96.0 / 72.0));
}

void TResizeHelper::SetFontHeight(QWidget* Control, int Height) {
    QFont font = Control->font();
    font.setPixelSize(std::max(1, std::abs(Height)));
    Control->setFont(font);
}

void TResizeHelper::SetTarget(QWidget* Value) {
    if (Value == FTarget) {
        return;
    }
    FTarget = Value;
    for (int i = 0; i < FResizeInfos.Count(); ++i) {
        disconnect(FResizeInfos.GetItem(i)->FControl, &QObject::destroyed, this, nullptr);
    }
    FInfosByPage.clear();
    FResizeInfos.Clear();
    if (Value) {
        SetControlInfo(Value, nullptr);
    }
}

// The forms make the captions the designs give without a component name as unnamed labels and
// buttons; they are design controls all the same, which would otherwise keep their designed bounds
// while the font they inherit from their scaled parent grows. Tool buttons are left out: the
// composite controls make theirs.
bool TResizeHelper::IsUnnamedCaption(const QWidget* Control) {
    return qobject_cast<const QLabel*>(Control) || qobject_cast<const QCheckBox*>(Control) ||
           qobject_cast<const QRadioButton*>(Control);
}

void TResizeHelper::SetControlInfo(QWidget* Control, TInfosForPage* PageList) {
    if (!Control ||
        (Control->objectName().isEmpty() && FIgnoreNonameControls && !IsUnnamedCaption(Control))) {
        return;
    }
    TResizeInfo* info = GetControlInfo(Control);
    if (!info) {
        info = new TResizeInfo(Control);
        FResizeInfos.Add(info);
        connect(Control, &QObject::destroyed, this, &TResizeHelper::ControlDestroyed);
    }
    if (qobject_cast<TRWPage*>(Control)) {
        auto pageList = std::make_unique<TInfosForPage>();
        pageList->FParent = Control;
        pageList->FParentInfo = info;
        PageList = pageList.get();
        FInfosByPage.push_back(std::move(pageList));
    } else if (PageList && !PageList->GetByControl(Control)) {
        PageList->Add(info);
    }
    // Qt children are the owned components and the child controls at once; only a notebook's
    // unnamed pages get names first, as its owned components would.
    auto* notebook = qobject_cast<TRWNotebook*>(Control);
    const QObjectList children = Control->children();
    for (QObject* object : children) {
        auto* child = qobject_cast<QWidget*>(object);
        if (!child || child->isWindow()) {
            continue;
        }
        if (notebook && FResizeChildrenPolicy != rcpControls) {
            auto* page = qobject_cast<TRWPage*>(child);
            if (page && page->objectName().isEmpty()) {
                page->setObjectName(notebook->objectName() + QLatin1Char('_') + page->Caption());
            }
        }
        SetControlInfo(child, PageList);
    }
}

TResizeInfo* TResizeHelper::AddIgnoredControl(QWidget* Control, bool CanUpdateLocation, bool CanUpdateSize) {
    TResizeInfo* info = GetControlInfo(Control);
    if (!info) {
        info = new TResizeInfo(Control);
        FResizeInfos.Add(info);
        connect(Control, &QObject::destroyed, this, &TResizeHelper::ControlDestroyed);
    }
    info->FIsIgnored = true;
    info->FCanUpdateLocation = CanUpdateLocation;
    info->FCanUpdateSize = CanUpdateSize;
    return info;
}

void TResizeHelper::ControlDestroyed(QObject* Control) {
    // Only the address is used: the control is half destroyed.
    auto* widget = static_cast<QWidget*>(Control);
    for (auto it = FInfosByPage.begin(); it != FInfosByPage.end();) {
        (*it)->Remove(widget);
        if ((*it)->FParent == Control) {
            it = FInfosByPage.erase(it);
        } else {
            ++it;
        }
    }
    FResizeInfos.Remove(widget);
}

TInfosForPage* TResizeHelper::InfosOfPage(const QWidget* Page) const {
    for (const auto& list : FInfosByPage) {
        if (list->FParent == Page) {
            return list.get();
        }
    }
    return nullptr;
}

// --- the form's hooks

void TResizeHelper::SetAutoFormCreate(bool Value) {
    if (Value == FAutoFormCreate) {
        return;
    }
    FAutoFormCreate = Value;
    if (Value) {
        FAutoFormShow = false;
        OnAfterCreate = nullptr;
    }
    HookForm();
}

void TResizeHelper::SetAutoFormShow(bool Value) {
    if (Value == FAutoFormShow) {
        return;
    }
    FAutoFormShow = Value;
    if (Value) {
        FAutoFormCreate = false;
    }
    HookForm();
}

void TResizeHelper::SetAutoFormResize(bool Value) {
    if (Value == FAutoFormResize) {
        return;
    }
    FAutoFormResize = Value;
    HookForm();
}

void TResizeHelper::HookForm() {
    if (!FParentForm) {
        return;
    }
    FParentForm->removeEventFilter(this);
    if (FAutoFormCreate || FAutoFormShow || FAutoFormResize) {
        FParentForm->installEventFilter(this);
    }
}

bool TResizeHelper::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched != FParentForm || FDestroying || !FEnabled) {
        return false;
    }
    // A Qt form has no creation event of its own: its first polish, before it is first shown,
    // stands for it.
    if (Event->type() == QEvent::Polish && FAutoFormCreate && !FCreateHookRan) {
        FCreateHookRan = true;
        SetTarget(FParentForm);
        if (OnAfterCreate) {
            OnAfterCreate(this);
        }
    } else if (Event->type() == QEvent::Show && FAutoFormShow) {
        SetTarget(FParentForm);
        if (OnAfterShow) {
            OnAfterShow(this);
        }
    } else if (Event->type() == QEvent::Resize && FAutoFormResize) {
        UpdateTarget();
        if (OnAfterResize) {
            OnAfterResize(this);
        }
    }
    return false;
}

// --- rescaling

bool TResizeHelper::CanRescale() const {
    if (FResizing || !FTarget || !FEnabled || FDestroying) {
        return false;
    }
    // Factors need a recorded size, and a target shrunk to nothing (a minimised or collapsed
    // container) is left until it has a size again.
    const TResizeInfo* info = GetControlInfo(FTarget);
    return info && info->FWidth > 0 && info->FHeight > 0 && FTarget->width() > 0 && FTarget->height() > 0;
}

void TResizeHelper::ComputeFactors() {
    const TResizeInfo* info = GetControlInfo(FTarget);
    FWidthScale = double(FTarget->width()) / double(info->FWidth);
    FHeightScale = double(FTarget->height()) / double(info->FHeight);
    FFontScale = FHeightScale < FWidthScale ? FHeightScale : FWidthScale;
}

QWidget* TResizeHelper::CoverTarget() {
    // Lies over the target's children while they move, so no intermediate state is painted.
    auto* cover = new QWidget(FTarget);
    cover->setAutoFillBackground(true);
    cover->setGeometry(FTarget->rect());
    cover->raise();
    cover->show();
    return cover;
}

int TResizeHelper::Scaled(int Value, double Scale) const {
    return int(Trunc(double(Value) * Scale + 0.5));
}

namespace {

// Whether a caption fits its control in the control's present font: a one-line caption its width,
// and in a label its line height; a word-wrapped label's lines its height; a group's title the
// group's width beside the frame's corner. Controls that show no
// such caption (values typed in, rich text, pictures, buttons with a picture, a drop-down arrow or
// wrapped lines) always fit.
bool CaptionFits(const QWidget* Control) {
    const QFontMetrics metrics(Control->font());
    if (auto* label = qobject_cast<const QLabel*>(Control)) {
        const QString text = label->text();
        if (text.isEmpty() || label->property("AutoSize").toBool() || label->textFormat() == Qt::RichText ||
            (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text))) {
            return true;
        }
        if (label->wordWrap()) {
            return label->heightForWidth(label->width()) <= label->height();
        }
        const QRect room = label->contentsRect();
        const int indent = std::max(0, label->indent());
        return metrics.horizontalAdvance(text) <= room.width() - 2 * label->margin() - indent &&
               metrics.height() <= room.height();
    }
    if (qobject_cast<const QCheckBox*>(Control) || qobject_cast<const QRadioButton*>(Control)) {
        auto* button = static_cast<const QAbstractButton*>(Control);
        return button->text().isEmpty() || button->sizeHint().width() <= button->width();
    }
    if (auto* box = qobject_cast<const QGroupBox*>(Control)) {
        return box->title().isEmpty() || metrics.horizontalAdvance(box->title()) + 12 <= box->width();
    }
    if (auto* button = qobject_cast<const QAbstractButton*>(Control)) {
        const QString text = button->text();
        const auto* glow = qobject_cast<const TAdvGlowButton*>(button);
        if (text.isEmpty() || !button->icon().isNull() || text.contains(QLatin1Char('\n')) ||
            (glow &&
             (glow->DropDownButton() || glow->WordWrap() || glow->Layout() == TAdvGlowButton::blGlyphTop))) {
            return true;
        }
        QString plain = text;
        plain.remove(QLatin1Char('&'));
        return metrics.horizontalAdvance(plain) <= button->width() - 8 &&
               metrics.height() <= button->height() - 4;
    }
    return true;
}

}  // namespace

void TResizeHelper::FitCaptionFont(QWidget* Control, int Height) {
    // Text does not widen in proportion to its font (each glyph is hinted to whole pixels), and the
    // desktop's font is not the one the forms were measured in: a caption that would be cut takes
    // the largest smaller font it fits in, down to two thirds of the scaled one.
    const int smallest = std::max(1, (std::abs(Height) * 2 + 2) / 3);
    for (int size = std::abs(Height); size > smallest && !CaptionFits(Control); --size) {
        SetFontHeight(Control, -(size - 1));
    }
}

QFont TResizeHelper::WidthFittingFont(QFont Font, const QString& Text, int Width) {
    const int pixels = QFontInfo(Font).pixelSize();
    const int smallest = std::max(1, (pixels * 2 + 2) / 3);
    for (int size = pixels; size > smallest && QFontMetrics(Font).horizontalAdvance(Text) > Width; --size) {
        Font.setPixelSize(size - 1);
    }
    return Font;
}

void TResizeHelper::UpdateFont(TResizeInfo* Info) {
    const double product = double(Info->FFontHeight) * FFontScale;
    int height = int(Round(product));
    if (height == 0) {
        height = product >= 0 ? 1 : -1;
    }
    SetFontHeight(Info->FControl, height);
    FitCaptionFont(Info->FControl, height);
    if (OnUpdateControlFont) {
        OnUpdateControlFont(Info, height);
    }
}

void TResizeHelper::RefitFont(const QWidget* Control) {
    TResizeInfo* info = GetControlInfo(Control);
    if (info && !FResizing && (!info->FIsIgnored || info->FCanUpdateSize)) {
        UpdateFont(info);
    }
}

void TResizeHelper::RefitFonts() {
    if (!CanRescale()) {
        return;
    }
    for (int i = 0; i < FResizeInfos.Count(); ++i) {
        RefitFont(FResizeInfos.GetItem(i)->FControl);
    }
}

void TResizeHelper::UpdateControlInfo(const QWidget* Control) {
    TResizeInfo* info = GetControlInfo(Control);
    if (!info || FWidthScale <= 0 || FHeightScale <= 0) {
        return;
    }
    info->FLeft = int(std::lround(Control->x() / FWidthScale));
    info->FTop = int(std::lround(Control->y() / FHeightScale));
    info->FWidth = int(std::lround(Control->width() / FWidthScale));
    info->FHeight = int(std::lround(Control->height() / FHeightScale));
}

TResizeHelper* TResizeHelper::RecordingHelper(const QWidget* Control) {
    if (!Control) {
        return nullptr;
    }
    const QWidget* window = Control->window();
    TResizeHelper* found = nullptr;
    for (TResizeHelper* helper : LivingHelpers()) {
        if (helper->GetControlInfo(Control) && IsBelow(helper, window)) {
            if (found) {
                // Two have recorded it: the first in the window's tree order is the one.
                for (TResizeHelper* inTree : window->findChildren<TResizeHelper*>()) {
                    if (inTree->GetControlInfo(Control)) {
                        return inTree;
                    }
                }
            }
            found = helper;
        }
    }
    return found;
}

void TResizeHelper::SizeInfo(TResizeInfo* Info) {
    QWidget* control = Info->FControl;
    if (control != FTarget) {
        control->setGeometry(control->x(), control->y(), Scaled(Info->FWidth, FWidthScale),
                             Scaled(Info->FHeight, FHeightScale));
    }
    if (OnUpdateControlSize) {
        OnUpdateControlSize(Info);
    }
}

void TResizeHelper::MoveInfo(TResizeInfo* Info) {
    QWidget* control = Info->FControl;
    control->setGeometry(Scaled(Info->FLeft, FWidthScale), Scaled(Info->FTop, FHeightScale), control->width(),
                         control->height());
    if (OnUpdateControlLocation) {
        OnUpdateControlLocation(Info);
    }
}

namespace {

// Suspended layouts, resumed in any case when the rescaling ends.
class TAlignSuspension {
public:
    void Suspend(QWidget* Control) {
        DisableAlign(Control);
        FSuspended.push_back(Control);
    }
    void ResumeAll() {
        std::vector<QPointer<QWidget>> suspended;
        suspended.swap(FSuspended);
        for (const QPointer<QWidget>& control : suspended) {
            if (control) {
                EnableAlign(control);
            }
        }
    }
    ~TAlignSuspension() { ResumeAll(); }

private:
    std::vector<QPointer<QWidget>> FSuspended;
};

}  // namespace

void TResizeHelper::UpdateTarget() {
    if (!CanRescale()) {
        return;
    }
    FResizing = true;
    ComputeFactors();
    QPointer<QWidget> cover = CoverTarget();
    TAlignSuspension suspension;
    try {
        // Stage 1: no container re-aligns while its children get their bounds.
        for (int i = 0; i < FResizeInfos.Count(); ++i) {
            TResizeInfo* info = FResizeInfos.GetItem(i);
            if (!info->FIsIgnored) {
                suspension.Suspend(info->FControl);
            }
        }
        // Stage 2: bounds in one call each.
        for (int i = 0; i < FResizeInfos.Count(); ++i) {
            TResizeInfo* info = FResizeInfos.GetItem(i);
            QWidget* control = info->FControl;
            const bool sizeAllowed = (!info->FIsIgnored || info->FCanUpdateSize) && !info->IsAutoSized();
            const bool locationAllowed =
                !(info->FIsIgnored && !info->FCanUpdateLocation) && control != FTarget;
            const int width = sizeAllowed ? Scaled(info->FWidth, FWidthScale) : control->width();
            const int height = sizeAllowed ? Scaled(info->FHeight, FHeightScale) : control->height();
            const int left = locationAllowed ? Scaled(info->FLeft, FWidthScale) : control->x();
            const int top = locationAllowed ? Scaled(info->FTop, FHeightScale) : control->y();
            if (control != FTarget) {
                control->setGeometry(left, top, width, height);
            }
            if (OnUpdateControlLocation) {
                OnUpdateControlLocation(info);
            }
            if (OnUpdateControlSize) {
                OnUpdateControlSize(info);
            }
        }
        // Stage 3: each container lays out once.
        suspension.ResumeAll();
        // Stage 4: fonts, and the places the alignment may have taken.
        for (int i = 0; i < FResizeInfos.Count(); ++i) {
            TResizeInfo* info = FResizeInfos.GetItem(i);
            if (!info->FIsIgnored || info->FCanUpdateSize) {
                UpdateFont(info);
            }
            if ((!info->FIsIgnored || info->FCanUpdateLocation) && info->FControl != FTarget) {
                MoveInfo(info);
            }
        }
    } catch (const std::exception&) {
        // The remaining controls keep their geometry; the next rescaling starts afresh.
    } catch (...) {
        suspension.ResumeAll();
        FResizing = false;
        delete cover;
        throw;
    }
    suspension.ResumeAll();
    FResizing = false;
    delete cover;
}

void TResizeHelper::UpdatePage(QWidget* Page) {
    if (!CanRescale()) {
        return;
    }
    TInfosForPage* list = InfosOfPage(Page);
    if (!list) {
        return;
    }
    FResizing = true;
    ComputeFactors();
    QPointer<QWidget> cover = CoverTarget();
    TAlignSuspension suspension;
    try {
        suspension.Suspend(Page);
        for (int i = 0; i < list->Count(); ++i) {
            suspension.Suspend(list->GetItem(i)->FControl);
        }
        SizeInfo(list->FParentInfo);
        MoveInfo(list->FParentInfo);
        for (int i = 0; i < list->Count(); ++i) {
            TResizeInfo* info = list->GetItem(i);
            if ((!info->FIsIgnored || info->FCanUpdateSize) && !info->IsAutoSized()) {
                SizeInfo(info);
            }
            if ((!info->FIsIgnored || info->FCanUpdateLocation) && info->FControl != FTarget) {
                MoveInfo(info);
            }
        }
        suspension.ResumeAll();
        UpdateFont(list->FParentInfo);
        MoveInfo(list->FParentInfo);
        for (int i = 0; i < list->Count(); ++i) {
            TResizeInfo* info = list->GetItem(i);
            if (!info->FIsIgnored || info->FCanUpdateSize) {
                UpdateFont(info);
            }
            if ((!info->FIsIgnored || info->FCanUpdateLocation) && info->FControl != FTarget) {
                MoveInfo(info);
            }
        }
    } catch (const std::exception&) {
    } catch (...) {
        suspension.ResumeAll();
        FResizing = false;
        delete cover;
        throw;
    }
    suspension.ResumeAll();
    FResizing = false;
    delete cover;
}
