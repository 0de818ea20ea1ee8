// The controller's duties for the main window: the wheel and key events handed to the registered
// targets, the Esc key's order, the caption and the last loaded files. Main thread only.

#include "Lib.BaseView.h"
#include "Lib.Common.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.OrvexManager.h"
#include "Lib.Translate.h"
#include "Modules.Device.Module.h"
#include "Win.FormMain.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWheelEvent>
#include <algorithm>

namespace {

template <class T>
void AddOnce(std::vector<T*>& List, T* Target) {
    if (Target && std::find(List.begin(), List.end(), Target) == List.end()) {
        List.push_back(Target);
    }
}

}  // namespace

// Registration is idempotent: null and a target already in the list are ignored, so registering
// twice still leaves one entry.
void TOrvexControllerVcl::RegisterMouseWheelTarget(IMouseWheelTarget* Target) {
    AddOnce(FMouseWheelTargets, Target);
}

// std::erase drops every matching entry and does nothing for a target that was never registered.
void TOrvexControllerVcl::UnregisterMouseWheelTarget(IMouseWheelTarget* Target) {
    std::erase(FMouseWheelTargets, Target);
}

void TOrvexControllerVcl::RegisterShortCutTarget(IShortCutTarget* Target) {
    AddOnce(FShortCutTargets, Target);
}

void TOrvexControllerVcl::UnregisterShortCutTarget(IShortCutTarget* Target) {
    std::erase(FShortCutTargets, Target);
}

// Targets are asked in registration order. std::any_of stops at the first target that returns
// true, so later targets never see that event. A true result tells the caller the wheel event was
// handled.
bool TOrvexControllerVcl::AppMouseWheel(QWheelEvent* Event) {
    // A copy: a target may unregister itself while handling.
    const std::vector<IMouseWheelTarget*> targets = FMouseWheelTargets;
    return std::any_of(targets.begin(), targets.end(),
                       [Event](IMouseWheelTarget* Target) { return Target->OnAppMouseWheel(Event); });
}

// Esc is tried in a fixed order. First it closes the active tool window. If there is none, it
// hides a non-modal secondary window while no modal widget is open. If that does not apply either,
// it leaves full screen when the main form is active. Only when none of these applies does Esc go
// on like any other key.
bool TOrvexControllerVcl::AppShortCut(QKeyEvent* Event) {
    if (Event->key() == Qt::Key_Escape) {
        if (ViewSwitcher && ViewSwitcher->CloseActiveToolWindow()) {
            return true;
        }
        QWidget* active = QApplication::activeWindow();
        if (active && FMainForm && active != FMainForm && !active->isModal() &&
            !QApplication::activeModalWidget()) {
            active->hide();
            return true;
        }
        // The cast gives null for a main form of another class, which skips the full-screen step.
        auto* main = dynamic_cast<TFormMainOrvex*>(FMainForm.data());
        if (main && active == FMainForm && main->IsFullScreenActive()) {
            ActFullScreenExecute();
            return true;
        }
    }
    // While the menu is open no registered target sees the key.
    if (FOnRibbonPreviewMenuVisible && FOnRibbonPreviewMenuVisible()) {
        return false;  // the open application menu takes the key
    }
    const std::vector<IShortCutTarget*> targets = FShortCutTargets;
    return std::any_of(targets.begin(), targets.end(),
                       [Event](IShortCutTarget* Target) { return Target->OnAppShortCut(Event); });
}

// The caption is the full program version followed by the device module's own text. A missing
// Common or device module adds an empty string.
void TOrvexControllerVcl::UpdateFormCaption(bool ApplicationMode) {
    TModuleDevice* device = DeviceModule();
    SetMainFormCaption((Common ? Common->FormatProgramVersion(pfoFull) : QString()) +
                       (device ? device->GetAppFormCaption(ApplicationMode) : QString()));
}

void TOrvexControllerVcl::UpdateMainForm() {
    if (FMainForm && FMainForm->isVisible()) {
        FMainForm->repaint();
    }
}

// The title is written only when it differs, so repeated updates with the same text set nothing.
void TOrvexControllerVcl::SetMainFormCaption(const QString& Caption) {
    if (FMainForm && FMainForm->windowTitle() != Caption) {
        FMainForm->setWindowTitle(Caption);
    }
}

QString TOrvexControllerVcl::GetLastLoadedFilesString() const {
    // An empty file name is shown as "-----", so an entry is never blank.
    const auto shown = [](const QString& File) { return File.isEmpty() ? QStringLiteral("-----") : File; };
    const QString nl = QStringLiteral("\r\n");
    QString text = ::Translate("Last loaded settings file") + QStringLiteral(":") + nl +
                   QStringLiteral(" *  ") +
                   shown(FOnGetLastLoadedSettingsFile ? FOnGetLastLoadedSettingsFile() : QString()) + nl +
                   nl + ::Translate("Last loaded recorder file") + QStringLiteral(":") + nl +
                   QStringLiteral(" *  ") + shown(FLastLoadedRecorderFile);
    // The oscilloscope entry appears only when the uiDirect flag is set.
    if (UIFlags()[uiDirect]) {
        text += nl + nl + ::Translate("Last loaded oscilloscope file") + QStringLiteral(":") + nl +
                QStringLiteral(" *  ") + shown(FLastLoadedOscilloscopeFile);
    }
    return text;
}
