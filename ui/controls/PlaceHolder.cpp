/*
 * Holds which control a place holder stands for and parents that control in the panel.
 * TPlaceHolderContent stores a tag, a template name and the control, and its two setters raise
 * callbacks only when the value really changes. TPlaceHolder creates its content in the
 * constructor and wires both callbacks: a new template runs Initialize and schedules a repaint,
 * and a new control goes through ControlChanged. ControlChanged moves the old and new controls
 * between parents and never deletes either one.
 */
#include "PlaceHolder.h"

#include "RegCompVerInfo.h"

namespace {

// The unit's entry in the component version registry.
const TComponentVersionRegistration RegisterVersion("PlaceHolder", "$Revision$", "$Date$");

}  // namespace

TPlaceHolderContent::TPlaceHolderContent(QObject* AOwner) : QObject(AOwner) {}

void TPlaceHolderContent::Assign(const TPlaceHolderContent& Source) {
    FTag = Source.FTag;
    // The template is set before the control. If OnChange's init handler assigns a control,
    // Source's control then replaces it, so a copied content ends up with Source's control.
    SetTemplate(Source.FTemplate);
    SetControl(Source.FControl);
}

void TPlaceHolderContent::SetControl(QWidget* Value) {
    if (FControl == Value) {
        return;
    }
    // The old value is saved before FControl is overwritten so that the handler receives both
    // controls.
    QWidget* old = FControl;
    FControl = Value;
    if (OnControlChange) {
        OnControlChange(old, Value);
    }
}

void TPlaceHolderContent::SetTemplate(const QString& Value) {
    if (FTemplate == Value) {
        return;
    }
    FTemplate = Value;
    if (OnChange) {
        OnChange(this);
    }
}

TPlaceHolder::TPlaceHolder(QWidget* AParent) : QFrame(AParent), FContent(new TPlaceHolderContent(this)) {
    resize(240, 48);
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
    // The content is a QObject child of the panel, so it is destroyed with the panel. These
    // lambdas capture this, which therefore stays valid as long as the content can fire them.
    FContent->OnChange = [this](TPlaceHolderContent*) {
        Initialize();
        update();
    };
    FContent->OnControlChange = [this](QWidget* Old, QWidget* New) { ControlChanged(Old, New); };
}

void TPlaceHolder::Initialize() {
    if (OnInitComponent) {
        OnInitComponent(this);
    }
}

void TPlaceHolder::ControlChanged(QWidget* OldControl, QWidget* NewControl) {
    // Only parented here: the old control stays with its owner, which decides when it goes.
    if (OldControl && OldControl->parentWidget() == this) {
        OldControl->setParent(nullptr);
    }
    if (NewControl) {
        NewControl->setParent(this);
        NewControl->show();
    }
}
