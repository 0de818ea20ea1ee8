/*
 * Fills the control RTTI registry with Delphi-style descriptions of stock Qt widgets and a few
 * custom controls. For each widget meta-object, RegisterWidgets records a class name, typed
 * property accessors that convert between the widget and QVariant, and event descriptors. An
 * event's setter stores the handler in the control's TControlEvents and, on first use, connects a
 * widget signal or installs an event filter that fires it by name. The Font and Brush proxies are
 * child QObjects made lazily per control that expose palette colours and point size as Qt
 * properties. RegisterWidgetRtti runs all of this once and also installs the binder's
 * category-holder test.
 */
#include "Lib.ControlRttiWidgets.h"

#include "AdvGlowButton.h"
#include "AdvSmoothSlider.h"
#include "AdvTrackBarDropDown.h"
#include "Lib.Binder.h"
#include "Lib.ControlRtti.h"
#include "Lib.VclCommon.h"
#include "UpDown.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMouseEvent>
#include <QProgressBar>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>

namespace {

// Packs the colour with red in the low byte, green in the next and blue in the third; alpha is
// dropped. For example, red 255, green 128 and blue 0 give 0x0080FF, which is 33023.
TColor QColorToTColor(const QColor& Color) {
    return static_cast<TColor>(Color.red() | (Color.green() << 8) | (Color.blue() << 16));
}

// Returns null when Object is null or not a W, and the accessors below rely on this to ignore
// objects of other classes.
template <typename W>
W* As(QObject* Object) {
    return qobject_cast<W*>(Object);
}

// Wraps typed getter and setter callables into type-erased accessors on QObject*. When the object
// is not a W, Get yields an invalid QVariant and Set does nothing.
template <typename W, typename Getter, typename Setter>
TPropertyInfo Prop(const char* Name, TTypeKind Kind, const char* TypeName, Getter Get, Setter Set) {
    TPropertyInfo info;
    info.Name = QString::fromLatin1(Name);
    info.Kind = Kind;
    info.TypeName = QString::fromLatin1(TypeName);
    // Get and Set are captured by value, so the accessors stay usable after Prop returns.
    info.Get = [Get](QObject* Object) -> QVariant {
        W* widget = As<W>(Object);
        return widget ? QVariant(Get(widget)) : QVariant();
    };
    info.Set = [Set](QObject* Object, const QVariant& Value) {
        if (W* widget = As<W>(Object)) {
            Set(widget, Value);
        }
    };
    return info;
}

// Booleans travel as the integers 0 and 1 under tkEnumeration with type name Boolean. Any nonzero
// integer sets true, so a value of 2 calls the setter with true.
template <typename W>
TPropertyInfo BoolProp(const char* Name, bool (W::*Get)() const, void (W::*Set)(bool)) {
    return Prop<W>(
        Name, tkEnumeration, "Boolean", [Get](W* w) { return int((w->*Get)()); },
        [Set](W* w, const QVariant& v) { (w->*Set)(v.toInt() != 0); });
}

// Values go through QVariant::toInt. TypeName defaults to Integer and is only a label; it does not
// change the conversion.
template <typename W>
TPropertyInfo IntProp(const char* Name, int (W::*Get)() const, void (W::*Set)(int),
                      const char* TypeName = "Integer") {
    return Prop<W>(
        Name, tkInteger, TypeName, [Get](W* w) { return (w->*Get)(); },
        [Set](W* w, const QVariant& v) { (w->*Set)(v.toInt()); });
}

// The incoming value is converted with QVariant::toString. TypeName defaults to TCaption, and Hint
// passes string instead.
template <typename W>
TPropertyInfo TextProp(const char* Name, QString (W::*Get)() const, void (W::*Set)(const QString&),
                       const char* TypeName = "TCaption") {
    return Prop<W>(
        Name, tkUString, TypeName, [Get](W* w) { return (w->*Get)(); },
        [Set](W* w, const QVariant& v) { (w->*Set)(v.toString()); });
}

// A "Font"/"Brush" sub-object, one per control, made on first use.
template <typename Proxy>
TPropertyInfo ProxyProp(const char* Name, const char* TypeName) {
    TPropertyInfo info;
    info.Name = QString::fromLatin1(Name);
    info.Kind = tkClass;
    info.TypeName = QString::fromLatin1(TypeName);
    // The child name is the property name prefixed with two underscores, for example __Font.
    // Because the search covers direct children only, a proxy belonging to a nested widget is not
    // taken for this control's own.
    const QString childName = QStringLiteral("__") + info.Name;
    info.Get = [childName](QObject* Object) -> QVariant {
        auto* widget = qobject_cast<QWidget*>(Object);
        if (!widget) {
            return {};
        }
        auto* proxy = widget->findChild<Proxy*>(childName, Qt::FindDirectChildrenOnly);
        if (!proxy) {
            // The proxy is parented to the widget, so it is deleted with it. Later reads find it
            // by name and return the same object.
            proxy = new Proxy(widget);
            proxy->setObjectName(childName);
        }
        return QVariant::fromValue(static_cast<QObject*>(proxy));
    };
    // The sub-object itself is never replaced. Callers change its properties through the QObject
    // that Get returns.
    info.Set = [](QObject*, const QVariant&) {};
    return info;
}

// An event kept in the control's TControlEvents; Connect wires the widget's signal to it the first
// time a handler is set.
template <typename W>
TControlEventInfo SignalEvent(const char* Name, std::size_t Kind, const char* TypeName,
                              std::function<void(W* Widget, TControlEvents* Events)> Connect) {
    TControlEventInfo info;
    info.Name = QString::fromLatin1(Name);
    info.Kind = Kind;
    info.TypeName = QString::fromLatin1(TypeName);
    // The flag is a dynamic property on the control, for example __connected_OnClick. It makes the
    // signal connect at most once per control and event name, however often the handler is set or
    // cleared.
    const QByteArray flag = QByteArray("__connected_") + Name;
    const QString name = info.Name;
    info.Get = [name](QObject* Control) -> TEventHandler {
        const TControlEvents* events = TControlEvents::Find(Control);
        // Get uses Find while Set uses Of. A control without an events object reads as an empty
        // handler.
        return events ? events->Get(name) : TEventHandler{};
    };
    info.Set = [name, flag, Connect](QObject* Control, const TEventHandler& Handler) {
        TControlEvents* events = TControlEvents::Of(Control);
        // The handler is stored before any connection is made. Because the connection fires by
        // name through events, replacing the handler later needs no reconnection.
        events->Set(name, Handler);
        W* widget = As<W>(Control);
        // When Control is not a W, the handler is still stored, but nothing is connected and the
        // flag stays unset.
        if (widget && !Control->property(flag.constData()).toBool()) {
            Control->setProperty(flag.constData(), true);
            Connect(widget, events);
        }
    };
    return info;
}

// Fires a label's click event from its mouse events (a label has no click signal).
class TLabelClickFilter : public QObject {
public:
    // The filter is a child of the events object, so it is deleted together with the object that
    // FEvents points to.
    TLabelClickFilter(TControlEvents* Events, QEvent::Type Type, const QString& Name)
        : QObject(Events), FEvents(Events), FType(Type), FName(Name) {}

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Event->type() == FType) {
            const auto* mouse = static_cast<QMouseEvent*>(Event);
            const auto* label = qobject_cast<QLabel*>(Watched);
            // Only the left button counts. A release fires only inside the label's rect, so a
            // press dragged off the label and released outside is not a click. A double click
            // fires for any left-button event of that type.
            if (mouse->button() == Qt::LeftButton && label &&
                (FType != QEvent::MouseButtonRelease ||
                 label->rect().contains(mouse->position().toPoint()))) {
                FEvents->FireNotify(FName);
            }
        }
        // The event is never consumed, so the label still handles it normally.
        return QObject::eventFilter(Watched, Event);
    }

private:
    TControlEvents* FEvents;
    QEvent::Type FType;
    QString FName;
};

// Shorthand for parameterless notify events, which use kind ekNotify and type name TNotifyEvent.
template <typename W>
TControlEventInfo NotifyEvent(const char* Name,
                              std::function<void(W* Widget, TControlEvents* Events)> Connect) {
    return SignalEvent<W>(Name, ekNotify, "TNotifyEvent", std::move(Connect));
}

// Each block registers one meta-object and fills in its class name, properties and events. Kind
// and the Items accessors are set only for the list-like and check-box classes.
void RegisterWidgets() {
    // TControl
    {
        TControlClassInfo& c = ControlRtti::Register(&QWidget::staticMetaObject);
        c.ClassName = QStringLiteral("TControl");
        c.Properties.push_back(BoolProp<QWidget>("Enabled", &QWidget::isEnabled, &QWidget::setEnabled));
        // isHidden is read instead of isVisible, so a widget inside a hidden parent still reports
        // the Visible value it was given.
        c.Properties.push_back(Prop<QWidget>(
            "Visible", tkEnumeration, "Boolean", [](QWidget* w) { return int(!w->isHidden()); },
            [](QWidget* w, const QVariant& v) { w->setVisible(v.toInt() != 0); }));
        c.Properties.push_back(TextProp<QWidget>("Hint", &QWidget::toolTip, &QWidget::setToolTip, "string"));
        // Kept as a dynamic Qt property named Tag. An unset tag reads as 0, because an invalid
        // QVariant converts to 0.
        c.Properties.push_back(Prop<QWidget>(
            "Tag", tkInteger, "Integer", [](QWidget* w) { return w->property("Tag").toInt(); },
            [](QWidget* w, const QVariant& v) { w->setProperty("Tag", v.toInt()); }));
        // Uses the palette colour of the widget's background role. The setter turns on
        // autoFillBackground so that the colour is actually painted.
        c.Properties.push_back(Prop<QWidget>(
            "Color", tkInteger, "TColor",
            [](QWidget* w) { return int(QColorToTColor(w->palette().color(w->backgroundRole()))); },
            [](QWidget* w, const QVariant& v) {
                QPalette palette = w->palette();
                palette.setColor(w->backgroundRole(), ColorToQColor(static_cast<TColor>(v.toInt())));
                w->setPalette(palette);
                w->setAutoFillBackground(true);
            }));
        // IntProp gets a null setter, and the next line replaces Set, because position changes
        // through move rather than a one-int setter. Each setter keeps the other coordinate.
        c.Properties.push_back(IntProp<QWidget>("Left", &QWidget::x, nullptr));
        c.Properties.back().Set = [](QObject* o, const QVariant& v) {
            if (auto* w = As<QWidget>(o)) {
                w->move(v.toInt(), w->y());
            }
        };
        c.Properties.push_back(IntProp<QWidget>("Top", &QWidget::y, nullptr));
        c.Properties.back().Set = [](QObject* o, const QVariant& v) {
            if (auto* w = As<QWidget>(o)) {
                w->move(w->x(), v.toInt());
            }
        };
        // Size works the same way as position: resize changes one dimension and keeps the current
        // other one.
        c.Properties.push_back(IntProp<QWidget>("Width", &QWidget::width, nullptr));
        c.Properties.back().Set = [](QObject* o, const QVariant& v) {
            if (auto* w = As<QWidget>(o)) {
                w->resize(v.toInt(), w->height());
            }
        };
        c.Properties.push_back(IntProp<QWidget>("Height", &QWidget::height, nullptr));
        c.Properties.back().Set = [](QObject* o, const QVariant& v) {
            if (auto* w = As<QWidget>(o)) {
                w->resize(w->width(), v.toInt());
            }
        };
        c.Properties.push_back(ProxyProp<TControlFontProxy>("Font", "TFont"));
        c.Properties.push_back(ProxyProp<TControlBrushProxy>("Brush", "TBrush"));
    }
    {
        TControlClassInfo& c = ControlRtti::Register(&QLabel::staticMetaObject);
        c.ClassName = QStringLiteral("TLabel");
        c.Properties.push_back(TextProp<QLabel>("Caption", &QLabel::text, &QLabel::setText));
        // A label's clicks: a press released inside it, and a double click.
        for (const auto& [name, type] : {std::pair{"OnClick", QEvent::MouseButtonRelease},
                                         std::pair{"OnDblClick", QEvent::MouseButtonDblClick}}) {
            // The loop's structured bindings are copied into ordinary variables so the lambda can
            // capture them.
            const QEvent::Type eventType = type;
            const QString eventName = QString::fromLatin1(name);
            c.Events.push_back(
                NotifyEvent<QLabel>(name, [eventType, eventName](QLabel* w, TControlEvents* e) {
                    // Each event installs its own filter, so OnClick and OnDblClick connect
                    // independently. Each filter is owned by the events object.
                    w->installEventFilter(new TLabelClickFilter(e, eventType, eventName));
                }));
        }
    }
    {
        // Registered on the abstract button class. OnClick follows clicked, which Qt emits for
        // user clicks and click() calls but not for setChecked.
        TControlClassInfo& c = ControlRtti::Register(&QAbstractButton::staticMetaObject);
        c.ClassName = QStringLiteral("TButton");
        c.Properties.push_back(
            TextProp<QAbstractButton>("Caption", &QAbstractButton::text, &QAbstractButton::setText));
        c.Events.push_back(NotifyEvent<QAbstractButton>("OnClick", [](QAbstractButton* w, TControlEvents* e) {
            QObject::connect(w, &QAbstractButton::clicked, e,
                             [e] { e->FireNotify(QStringLiteral("OnClick")); });
        }));
    }
    {
        TControlClassInfo& c = ControlRtti::Register(&QCheckBox::staticMetaObject);
        c.ClassName = QStringLiteral("TCheckBox");
        c.Kind = ckCheckBox;
        c.Properties.push_back(
            BoolProp<QAbstractButton>("Checked", &QAbstractButton::isChecked, &QAbstractButton::setChecked));
        c.Events.push_back(NotifyEvent<QCheckBox>("OnClick", [](QCheckBox* w, TControlEvents* e) {
            // toggled follows every change of checked state, whether it comes from the user or
            // from setChecked.
            QObject::connect(w, &QCheckBox::toggled, e, [e] { e->FireNotify(QStringLiteral("OnClick")); });
        }));
    }
    {
        TControlClassInfo& c = ControlRtti::Register(&QRadioButton::staticMetaObject);
        c.ClassName = QStringLiteral("TRadioButton");
        c.Properties.push_back(
            BoolProp<QAbstractButton>("Checked", &QAbstractButton::isChecked, &QAbstractButton::setChecked));
        c.Events.push_back(NotifyEvent<QRadioButton>("OnClick", [](QRadioButton* w, TControlEvents* e) {
            // Only a button becoming checked fires OnClick. The button that loses the check in its
            // group emits toggled(false), and that is ignored.
            QObject::connect(w, &QRadioButton::toggled, e, [e](bool Checked) {
                if (Checked) {
                    e->FireNotify(QStringLiteral("OnClick"));
                }
            });
        }));
    }
    {
        TControlClassInfo& c = ControlRtti::Register(&QGroupBox::staticMetaObject);
        c.ClassName = QStringLiteral("TGroupBox");
        c.Properties.push_back(TextProp<QGroupBox>("Caption", &QGroupBox::title, &QGroupBox::setTitle));
    }
    {
        TControlClassInfo& c = ControlRtti::Register(&QLineEdit::staticMetaObject);
        c.ClassName = QStringLiteral("TEdit");
        c.Properties.push_back(TextProp<QLineEdit>("Text", &QLineEdit::text, &QLineEdit::setText));
        c.Events.push_back(NotifyEvent<QLineEdit>("OnChange", [](QLineEdit* w, TControlEvents* e) {
            QObject::connect(w, &QLineEdit::textChanged, e,
                             [e] { e->FireNotify(QStringLiteral("OnChange")); });
        }));
    }
    {
        TControlClassInfo& c = ControlRtti::Register(&QComboBox::staticMetaObject);
        c.ClassName = QStringLiteral("TComboBox");
        c.Kind = ckComboBox;
        // The Items accessors let callers count entries and read item and current text without
        // knowing the widget class.
        c.Items.Count = [](QObject* o) { return As<QComboBox>(o)->count(); };
        c.Items.Text = [](QObject* o, int i) { return As<QComboBox>(o)->itemText(i); };
        c.Items.CurrentText = [](QObject* o) { return As<QComboBox>(o)->currentText(); };
        c.Properties.push_back(
            IntProp<QComboBox>("ItemIndex", &QComboBox::currentIndex, &QComboBox::setCurrentIndex));
        c.Properties.push_back(
            TextProp<QComboBox>("Text", &QComboBox::currentText, &QComboBox::setCurrentText));
        // Both events connect to activated, so one selection fires both, each through its own
        // connection flag. name points to a string literal, so the captured pointer stays valid.
        for (const char* name : {"OnChange", "OnSelect"}) {
            c.Events.push_back(NotifyEvent<QComboBox>(name, [name](QComboBox* w, TControlEvents* e) {
                QObject::connect(w, &QComboBox::activated, e,
                                 [e, name] { e->FireNotify(QString::fromLatin1(name)); });
            }));
        }
    }
    {
        TControlClassInfo& c = ControlRtti::Register(&QListWidget::staticMetaObject);
        c.ClassName = QStringLiteral("TListBox");
        c.Kind = ckListBox;
        c.Items.Count = [](QObject* o) { return As<QListWidget>(o)->count(); };
        c.Items.Text = [](QObject* o, int i) { return As<QListWidget>(o)->item(i)->text(); };
        c.Items.CurrentText = [](QObject* o) {
            const QListWidgetItem* item = As<QListWidget>(o)->currentItem();
            return item ? item->text() : QString();
        };
        c.Properties.push_back(Prop<QListWidget>(
            "ItemIndex", tkInteger, "Integer", [](QListWidget* w) { return w->currentRow(); },
            [](QListWidget* w, const QVariant& v) {
                // The blocker suppresses currentRowChanged during the assignment, so setting
                // ItemIndex does not fire OnClick.
                const QSignalBlocker blocker(w);
                w->setCurrentRow(v.toInt());
            }));
        c.Events.push_back(NotifyEvent<QListWidget>("OnClick", [](QListWidget* w, TControlEvents* e) {
            // OnClick follows currentRowChanged, so changing rows with the keyboard fires it too,
            // not only clicks.
            QObject::connect(w, &QListWidget::currentRowChanged, e,
                             [e] { e->FireNotify(QStringLiteral("OnClick")); });
        }));
    }
    {
        TControlClassInfo& c = ControlRtti::Register(&QSlider::staticMetaObject);
        c.ClassName = QStringLiteral("TTrackBar");
        c.Properties.push_back(IntProp<QSlider>("Position", &QSlider::value, &QSlider::setValue));
        c.Properties.push_back(IntProp<QSlider>("Min", &QSlider::minimum, &QSlider::setMinimum));
        c.Properties.push_back(IntProp<QSlider>("Max", &QSlider::maximum, &QSlider::setMaximum));
        c.Events.push_back(NotifyEvent<QSlider>("OnChange", [](QSlider* w, TControlEvents* e) {
            QObject::connect(w, &QSlider::valueChanged, e,
                             [e] { e->FireNotify(QStringLiteral("OnChange")); });
        }));
    }
    {
        TControlClassInfo& c = ControlRtti::Register(&QSpinBox::staticMetaObject);
        c.ClassName = QStringLiteral("TSpinEdit");
        c.Properties.push_back(IntProp<QSpinBox>("Value", &QSpinBox::value, &QSpinBox::setValue));
        c.Events.push_back(NotifyEvent<QSpinBox>("OnChange", [](QSpinBox* w, TControlEvents* e) {
            QObject::connect(w, &QSpinBox::valueChanged, e,
                             [e] { e->FireNotify(QStringLiteral("OnChange")); });
        }));
    }
    {
        TControlClassInfo& c = ControlRtti::Register(&QDoubleSpinBox::staticMetaObject);
        c.ClassName = QStringLiteral("TFloatSpinEdit");
        // A float property travels as a QVariant double under tkFloat with type name Double.
        c.Properties.push_back(Prop<QDoubleSpinBox>(
            "Value", tkFloat, "Double", [](QDoubleSpinBox* w) { return w->value(); },
            [](QDoubleSpinBox* w, const QVariant& v) { w->setValue(v.toDouble()); }));
        c.Events.push_back(NotifyEvent<QDoubleSpinBox>("OnChange", [](QDoubleSpinBox* w, TControlEvents* e) {
            QObject::connect(w, &QDoubleSpinBox::valueChanged, e,
                             [e] { e->FireNotify(QStringLiteral("OnChange")); });
        }));
    }
    {
        TControlClassInfo& c = ControlRtti::Register(&QProgressBar::staticMetaObject);
        c.ClassName = QStringLiteral("TProgressBar");
        c.Properties.push_back(
            IntProp<QProgressBar>("Position", &QProgressBar::value, &QProgressBar::setValue));
    }
    {
        // The glow button keeps its own OnClick field.
        TControlClassInfo& c = ControlRtti::Register(&TAdvGlowButton::staticMetaObject);
        c.ClassName = QStringLiteral("TAdvGlowButton");
        TControlEventInfo click;
        click.Name = QStringLiteral("OnClick");
        click.Kind = ekNotify;
        click.TypeName = QStringLiteral("TNotifyEvent");
        // Wraps the button's own callback as a TNotifyEvent that casts the sender back. A sender
        // that is not a glow button arrives as null.
        click.Get = [](QObject* o) -> TEventHandler {
            auto* button = As<TAdvGlowButton>(o);
            if (!button || !button->OnClick) {
                return {};
            }
            return TNotifyEvent([handler = button->OnClick](QObject* Sender) {
                handler(qobject_cast<TAdvGlowButton*>(Sender));
            });
        };
        // No connection flag is needed here, because the button calls its OnClick field directly.
        click.Set = [](QObject* o, const TEventHandler& Handler) {
            auto* button = As<TAdvGlowButton>(o);
            if (!button) {
                return;
            }
            // Only a non-empty TNotifyEvent installs a callback. Any other alternative of the
            // handler variant, or an empty one, clears OnClick.
            const auto* notify = std::get_if<TNotifyEvent>(&Handler);
            if (notify && *notify) {
                // The stored callback passes the glow button on as the QObject* sender that the
                // notify handler takes.
                button->OnClick = [handler = *notify](TAdvGlowButton* Sender) { handler(Sender); };
            } else {
                button->OnClick = nullptr;
            }
        };
        c.Events.push_back(std::move(click));
    }

    // --- the configuration pages' up/down arrows, EZP switch and drop-down track bar
    {
        TControlClassInfo& c = ControlRtti::Register(&TUpDown::staticMetaObject);
        c.ClassName = QStringLiteral("TUpDown");
        c.Events.push_back(
            SignalEvent<TUpDown>("OnClick", ekUDClick, "TUDClickEvent", [](TUpDown* w, TControlEvents* e) {
                // The button type carried by Clicked is passed through to UDClick handlers.
                QObject::connect(w, &TUpDown::Clicked, e, [e](TUDBtnType Button) {
                    e->FireUDClick(QStringLiteral("OnClick"), Button);
                });
            }));
    }
    {
        TControlClassInfo& c = ControlRtti::Register(&TAdvSmoothSlider::staticMetaObject);
        c.ClassName = QStringLiteral("TAdvSmoothSlider");
        c.Events.push_back(
            NotifyEvent<TAdvSmoothSlider>("OnStateChanged", [](TAdvSmoothSlider* w, TControlEvents* e) {
                QObject::connect(w, &TAdvSmoothSlider::StateChanged, e,
                                 [e] { e->FireNotify(QStringLiteral("OnStateChanged")); });
            }));
    }
    {
        TControlClassInfo& c = ControlRtti::Register(&TAdvTrackBarDropDown::staticMetaObject);
        c.ClassName = QStringLiteral("TAdvTrackBarDropDown");
        c.Events.push_back(NotifyEvent<TAdvTrackBarDropDown>(
            "OnTrackChange", [](TAdvTrackBarDropDown* w, TControlEvents* e) {
                QObject::connect(w, &TAdvTrackBarDropDown::TrackChanged, e,
                                 [e] { e->FireNotify(QStringLiteral("OnTrackChange")); });
            }));
    }

    // A category holder is any main window, or a named object whose parent is a notebook or a
    // stacked widget. The notebook is matched by class name through inherits, and unnamed pages
    // never qualify.
    TBinder::SetCategoryHolderTest([](const QObject* Object) {
        if (qobject_cast<const QMainWindow*>(Object)) {
            return true;
        }
        // A named notebook page: a page of the in-house notebook or of a stacked widget.
        const QObject* parent = Object->parent();
        return !Object->objectName().isEmpty() && parent &&
               (parent->inherits("TRWNotebook") || qobject_cast<const QStackedWidget*>(parent) != nullptr);
    });
}

}  // namespace

// --- proxies

TControlFontProxy::TControlFontProxy(QWidget* Control) : QObject(Control), FControl(Control) {}

// Text colour is the palette entry for the control's foreground role, in the same TColor packing
// that QColorToTColor uses.
int TControlFontProxy::Color() const {
    return int(QColorToTColor(FControl->palette().color(FControl->foregroundRole())));
}

void TControlFontProxy::SetColor(int Value) {
    QPalette palette = FControl->palette();
    palette.setColor(FControl->foregroundRole(), ColorToQColor(static_cast<TColor>(Value)));
    FControl->setPalette(palette);
}

int TControlFontProxy::Size() const {
    // Qt returns -1 here when the font's size was set in pixels rather than points.
    return FControl->font().pointSize();
}

void TControlFontProxy::SetSize(int Value) {
    // Only the point size changes; the font's other attributes are carried over from the current
    // font.
    QFont font = FControl->font();
    font.setPointSize(Value);
    FControl->setFont(font);
}

TControlBrushProxy::TControlBrushProxy(QWidget* Control) : QObject(Control), FControl(Control) {}

// Reads the same background-role colour as the control's Color property.
int TControlBrushProxy::Color() const {
    return int(QColorToTColor(FControl->palette().color(FControl->backgroundRole())));
}

void TControlBrushProxy::SetColor(int Value) {
    QPalette palette = FControl->palette();
    palette.setColor(FControl->backgroundRole(), ColorToQColor(static_cast<TColor>(Value)));
    FControl->setPalette(palette);
    // Without autoFillBackground, many widgets would not paint the new background colour.
    FControl->setAutoFillBackground(true);
}

void RegisterWidgetRtti() {
    // C++ runs a function-local static's initializer only once, even with concurrent first calls,
    // so later calls return without registering again.
    static const bool done = [] {
        RegisterWidgets();
        return true;
    }();
    (void)done;
}
