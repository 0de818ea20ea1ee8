/*
 * Supplies the widget side of two core services: a modal input box built in code, and a translator
 * that walks an object tree and rewrites its visible texts. TInputBoxDialog::Execute copies a
 * request's rules, lays out and translates the form, and re-checks the edit on each change, so OK
 * is enabled only for acceptable input. TWidgetTranslator::TranslateTree visits each object that
 * is not of an ignored class or kept separately, and reads its texts by key through ReadTexts. Per
 * object it keeps the original text and the text it last applied; a current value that differs
 * from the applied one was written by the program, and that key is then released for good.
 * InstallCommonWidgets hands both services to TCommon.
 */
#include "Lib.CommonWidgets.h"

#include "AdvSmoothTabPager.h"
#include "Lib.Translate.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMetaProperty>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabBar>
#include <QToolButton>
#include <QWidget>

#include <algorithm>
#include <vector>

// --- input box

TInputBoxDialog::TInputBoxDialog(QObject* AOwner) : QObject(AOwner) {
    // The dialog gets AOwner as its parent only when AOwner is a widget (qobject_cast gives
    // nullptr otherwise). Every control is a child of frm, so deleting frm in the destructor frees
    // them all.
    frm = new QDialog(qobject_cast<QWidget*>(AOwner));
    frm->setObjectName(QStringLiteral("frm"));
    shp = new QFrame(frm);
    shp->setObjectName(QStringLiteral("shp"));
    lbl = new QLabel(frm);
    lbl->setObjectName(QStringLiteral("lbl"));
    edt = new QLineEdit(frm);
    edt->setObjectName(QStringLiteral("edt"));
    btnOK = new QPushButton(frm);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(frm);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
}

TInputBoxDialog::~TInputBoxDialog() {
    if (Common) {
        // Pairs with the Translate call in Execute, and runs while frm and its children still
        // exist.
        Common->UnTranslate(frm);
    }
    delete frm;
}

// The request's rules are copied into fields because EditChange runs later, from textChanged,
// without the request. Value is both the starting text and, only when the result is mrOk, the
// answer; otherwise it is left as passed.
bool TInputBoxDialog::Execute(const TInputBoxRequest& Request, QString& Value) {
    FTitle = Request.Title;
    FText = Request.Text;
    FMin = Request.Min;
    FMax = Request.Max;
    FOnValidate = Request.OnValidate;
    FNumeric = Request.Numeric;

    // The form's fixed layout: 512 wide, prompt and edit on a white band, OK and Cancel at the
    // bottom right.
    constexpr int clientWidth = 512;
    frm->setWindowTitle(FTitle);
    lbl->setText(FText);
    // geometry().bottom() is top + height - 1, hence the +1 below. With a label 16 high at y 8,
    // bottom is 23, so the edit starts at 23 + 1 + 8 = 32.
    lbl->setGeometry(8, 8, clientWidth - 16, lbl->sizeHint().height());
    edt->setGeometry(8, lbl->geometry().bottom() + 1 + 8, clientWidth - 16, edt->sizeHint().height());

    btnOK->setText(QStringLiteral("OK"));
    btnOK->setDefault(true);
    btnCancel->setText(QStringLiteral("Cancel"));
    // Both buttons take Cancel's hint size, at least 75×25, so they match. Cancel ends 8 from the
    // right edge and OK sits 4 to its left: at 75 wide, Cancel is at x 429 and OK at 350.
    const QSize buttonSize(qMax(75, btnCancel->sizeHint().width()), qMax(25, btnCancel->sizeHint().height()));
    const int buttonTop = edt->geometry().bottom() + 1 + 16;
    btnCancel->setGeometry(clientWidth - buttonSize.width() - 8, buttonTop, buttonSize.width(),
                           buttonSize.height());
    btnOK->setGeometry(btnCancel->x() - buttonSize.width() - 4, buttonTop, buttonSize.width(),
                       buttonSize.height());
    frm->setFixedSize(clientWidth, btnOK->geometry().bottom() + 1 + 8);

    shp->setFrameShape(QFrame::NoFrame);
    shp->setAutoFillBackground(true);
    QPalette palette = shp->palette();
    palette.setColor(QPalette::Window, Qt::white);
    shp->setPalette(palette);
    // The white band runs from the top to 8 above the buttons. Lowering it keeps it behind the
    // label and edit created after it.
    shp->setGeometry(0, 0, clientWidth, btnOK->y() - 8);
    shp->lower();

    // InstallCommonWidgets builds a fresh dialog for each request, so these connections are made
    // once per dialog; done() ends exec with mrOk or mrCancel.
    connect(btnOK, &QPushButton::clicked, frm, [this] { frm->done(mrOk); });
    connect(btnCancel, &QPushButton::clicked, frm, [this] { frm->done(mrCancel); });

    if (Common) {
        // The English captions are set first so that the translator records them as the originals
        // it translates from.
        Common->Translate(frm);
    }

    if (FNumeric) {
        // The validator admits only digits, the empty text included; range checks are left to
        // IsValid. Password masking applies only to a box that is not numeric.
        edt->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edt));
    } else if (Request.Password) {
        edt->setEchoMode(QLineEdit::Password);
    }
    if (Request.MaxLength > 0) {
        edt->setMaxLength(Request.MaxLength);
    }
    // The text is set before the textChanged connection exists, so EditChange is called once by
    // hand to set OK's state for the starting value.
    edt->setText(Value);
    connect(edt, &QLineEdit::textChanged, this, &TInputBoxDialog::EditChange);
    EditChange();

    if (frm->exec() != mrOk) {
        return false;
    }
    Value = edt->text();
    return true;
}

void TInputBoxDialog::EditChange() {
    // Builds a request from the saved rules so that TInputBoxRequest::IsValid decides. Fields not
    // copied here keep their defaults.
    TInputBoxRequest check;
    check.Numeric = FNumeric;
    check.Min = FMin;
    check.Max = FMax;
    check.OnValidate = FOnValidate;
    btnOK->setEnabled(check.IsValid(edt->text()));
}

// --- widget translation

namespace {
// "Caption" is the in-house controls' caption where it is not their "text" too, "Hint" an
// action's hint. The state texts of a two-state action come last: setting one shows it as the
// action's text.
const char* const TextProperties[] = {
    "windowTitle",     "toolTip",    "statusTip",        "whatsThis",        "text",          "title",
    "placeholderText", "prefix",     "suffix",           "specialValueText", "Caption",       "Hint",
    "CaptionOn",       "CaptionOff", "CaptionUnchecked", "CaptionChecked",   "HintUnchecked", "HintChecked"};

// What Qt shows for an action's tool tip when none was set.
QString ActionDerivedToolTip(const QString& Text) {
    // "&Open..." loses "..." and then "&", giving "Open". ReadTexts uses this to skip an action's
    // tool tip that only echoes its text.
    QString s = Text;
    s.remove(QStringLiteral("..."));
    s.remove(QChar(0x2026));
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s.at(i) == QLatin1Char('&')) {
            s.remove(i, 1);
        }
    }
    return s.trimmed();
}

// One translatable text of an object, read and written by key.
struct TTextAccess {
    // Key is a property name, or "item:i", "tab:i" or "tabTip:i" for position i; WriteText
    // dispatches on it.
    QString Key;
    QString Value;
};

// True only for the action a QMenu owns as its own menuAction. That action's text follows the
// menu's title, which the menu's own "title" property already covers.
bool IsSubMenuAction(QObject* Object) {
    auto* action = qobject_cast<QAction*>(Object);
    auto* menu = action ? qobject_cast<QMenu*>(action->parent()) : nullptr;
    return menu && menu->menuAction() == action;
}

// The engine's "Class.property" pairs, split once per list rather than for every property of
// every object a translation walks.
struct TIgnoredProperty {
    // Kept as Latin-1 bytes to compare directly with className() and inherits().
    QByteArray Class;
    QString Property;
};
const std::vector<TIgnoredProperty>& SplitIgnoredProperties(const QStringList& Pairs) {
    // One cached split per thread. It is redone only when a different list arrives, and the
    // returned reference stays valid until then. A pair without a dot gets an empty property and
    // so matches no key.
    thread_local QStringList source;
    thread_local std::vector<TIgnoredProperty> split;
    if (source != Pairs) {
        split.clear();
        for (const QString& pair : Pairs) {
            split.push_back(
                {pair.section(QLatin1Char('.'), 0, 0).toLatin1(), pair.section(QLatin1Char('.'), 1)});
        }
        source = Pairs;
    }
    return split;
}

// The text properties a class offers for translation, in the order of TextProperties: present,
// writable strings not on the ignore list (what depends on the class alone). Worked out once per
// class and ignore list: a start translates thousands of objects of a few dozen classes.
using TTextReader = QString (*)(const QObject*);
struct TTextProperty {
    QString Key;
    // The property's index in the class's meta-object, used to read it when Reader is nullptr.
    int Index;
    TTextReader Reader;  // the getter itself, or nullptr: read through the meta-object
};

// A text read through its class's getter.
template <class TClass, QString (TClass::*Getter)() const>
QString ReadWith(const QObject* Object) {
    // The static_cast holds because DirectReader returns this reader only when the property is
    // declared by TClass itself.
    return (static_cast<const TClass*>(Object)->*Getter)();
}

// The getters behind the texts most objects carry, called straight rather than through a
// QVariant: only where the class has not declared the property again itself.
TTextReader DirectReader(const QMetaObject* Owner, const QString& Key) {
    struct TDirect {
        const QMetaObject* Owner;
        const char* Key;
        TTextReader Reader;
    };
    static const TDirect direct[] = {
        {&QWidget::staticMetaObject, "windowTitle", &ReadWith<QWidget, &QWidget::windowTitle>},
        {&QWidget::staticMetaObject, "toolTip", &ReadWith<QWidget, &QWidget::toolTip>},
        {&QWidget::staticMetaObject, "statusTip", &ReadWith<QWidget, &QWidget::statusTip>},
        {&QWidget::staticMetaObject, "whatsThis", &ReadWith<QWidget, &QWidget::whatsThis>},
        {&QLabel::staticMetaObject, "text", &ReadWith<QLabel, &QLabel::text>},
        {&QAbstractButton::staticMetaObject, "text", &ReadWith<QAbstractButton, &QAbstractButton::text>},
        {&QAction::staticMetaObject, "text", &ReadWith<QAction, &QAction::text>},
        {&QAction::staticMetaObject, "toolTip", &ReadWith<QAction, &QAction::toolTip>},
        {&QAction::staticMetaObject, "statusTip", &ReadWith<QAction, &QAction::statusTip>},
        {&QAction::staticMetaObject, "whatsThis", &ReadWith<QAction, &QAction::whatsThis>},
    };
    // Matched on the exact meta-object that declares the property. A subclass that declares "text"
    // again has its own enclosing meta-object, gets nullptr, and is read through QMetaProperty.
    for (const TDirect& d : direct) {
        if (d.Owner == Owner && Key == QLatin1String(d.Key)) {
            return d.Reader;
        }
    }
    return nullptr;
}

const std::vector<TTextProperty>& ClassTextProperties(const QMetaObject* Meta,
                                                      const QStringList& IgnoredProperties) {
    thread_local QStringList source;
    thread_local QHash<const QMetaObject*, std::vector<TTextProperty>> known;
    // Every cached entry depends on the ignore list, so a different list drops the whole cache.
    if (source != IgnoredProperties) {
        known.clear();
        source = IgnoredProperties;
    }
    const auto found = known.constFind(Meta);
    if (found != known.cend()) {
        return found.value();
    }
    const std::vector<TIgnoredProperty>& ignoredPairs = SplitIgnoredProperties(IgnoredProperties);
    // A class matches an ignore pair when its own name or any ancestor's name equals the pair's
    // class.
    const auto inherits = [Meta](const QByteArray& Class) {
        for (const QMetaObject* m = Meta; m; m = m->superClass()) {
            if (qstrcmp(m->className(), Class.constData()) == 0) {
                return true;
            }
        }
        return false;
    };
    std::vector<TTextProperty> list;
    for (const char* name : TextProperties) {
        const QString key = QString::fromLatin1(name);
        const int index = Meta->indexOfProperty(name);
        if (index < 0 ||
            std::any_of(ignoredPairs.begin(), ignoredPairs.end(), [&](const TIgnoredProperty& Pair) {
                return Pair.Property == key && inherits(Pair.Class);
            })) {
            continue;
        }
        // "Caption" is taken only from classes without "text", so a control offering both is not
        // translated twice.
        if (key == QLatin1String("Caption") && Meta->indexOfProperty("text") >= 0) {
            continue;
        }
        const QMetaProperty property = Meta->property(index);
        // Only writable QString properties are kept, because WriteText stores the translation
        // through setProperty.
        if (!property.isWritable() || property.metaType().id() != QMetaType::QString) {
            continue;
        }
        list.push_back({key, index, DirectReader(property.enclosingMetaObject(), key)});
    }
    // ReadTexts uses the returned reference only inside its loop, before any further call can
    // insert into or clear the cache.
    return known.insert(Meta, std::move(list)).value();
}

QList<TTextAccess> ReadTexts(QObject* Object, const QStringList& IgnoredProperties) {
    QList<TTextAccess> texts;
    const std::vector<TIgnoredProperty>& ignoredPairs = SplitIgnoredProperties(IgnoredProperties);
    auto ignored = [&](const QString& Key) {
        return std::any_of(ignoredPairs.begin(), ignoredPairs.end(), [&](const TIgnoredProperty& Pair) {
            return Pair.Property == Key && Object->inherits(Pair.Class.constData());
        });
    };
    // A submenu's action and a tool button bound to an action show texts owned elsewhere.
    if (IsSubMenuAction(Object)) {
        return texts;
    }
    auto* toolButton = qobject_cast<QToolButton*>(Object);
    const bool mirrorsAction = toolButton && toolButton->defaultAction();
    const QMetaObject* meta = Object->metaObject();
    for (const TTextProperty& text : ClassTextProperties(meta, IgnoredProperties)) {
        const QString& key = text.Key;
        // Edit contents are the user's data.
        if (key == QLatin1String("text") && (qobject_cast<QLineEdit*>(Object) || mirrorsAction)) {
            continue;
        }
        // A tool button with a default action takes its texts from the action, so only windowTitle
        // is read from the button.
        if (mirrorsAction && key != QLatin1String("windowTitle")) {
            continue;
        }
        const QString value =
            text.Reader ? text.Reader(Object) : meta->property(text.Index).read(Object).toString();
        if (key == QLatin1String("toolTip")) {
            if (auto* action = qobject_cast<QAction*>(Object);
                action && value == ActionDerivedToolTip(action->text())) {
                continue;  // follows the action's text by itself
            }
        }
        texts.append({key, value});
    }
    // Combo items and tabs are keyed by position. The pseudo-properties "items" and "tabs" on the
    // ignore list turn them off for the listed classes.
    if (auto* combo = qobject_cast<QComboBox*>(Object); combo && !ignored(QStringLiteral("items"))) {
        for (int i = 0; i < combo->count(); ++i) {
            texts.append({QStringLiteral("item:%1").arg(i), combo->itemText(i)});
        }
    }
    if (auto* tabs = qobject_cast<QTabBar*>(Object); tabs && !ignored(QStringLiteral("tabs"))) {
        for (int i = 0; i < tabs->count(); ++i) {
            texts.append({QStringLiteral("tab:%1").arg(i), tabs->tabText(i)});
            texts.append({QStringLiteral("tabTip:%1").arg(i), tabs->tabToolTip(i)});
        }
    }
    if (auto* pager = qobject_cast<TAdvSmoothTabPager*>(Object); pager && !ignored(QStringLiteral("tabs"))) {
        for (int i = 0; i < pager->PageCount(); ++i) {
            texts.append({QStringLiteral("tab:%1").arg(i), pager->Tab(i).Caption});
            texts.append({QStringLiteral("tabTip:%1").arg(i), pager->Tab(i).Hint});
        }
    }
    return texts;
}

void WriteText(QObject* Object, const QString& Key, const QString& Value) {
    // "tab:2" gives kind "tab" and index 2. A plain property name has no colon, so kind is the
    // whole name and index is 0.
    const QString kind = Key.section(QLatin1Char(':'), 0, 0);
    const int index = Key.section(QLatin1Char(':'), 1).toInt();
    auto* pager = qobject_cast<TAdvSmoothTabPager*>(Object);
    if (kind == QLatin1String("item")) {
        qobject_cast<QComboBox*>(Object)->setItemText(index, Value);
    } else if ((kind == QLatin1String("tab") || kind == QLatin1String("tabTip")) && pager) {
        TAdvSmoothTabPager::TTab& tab = pager->Tab(index);
        (kind == QLatin1String("tab") ? tab.Caption : tab.Hint) = Value;
        pager->TabsChanged();
    } else if (kind == QLatin1String("tab")) {
        qobject_cast<QTabBar*>(Object)->setTabText(index, Value);
    } else if (kind == QLatin1String("tabTip")) {
        qobject_cast<QTabBar*>(Object)->setTabToolTip(index, Value);
    } else {
        Object->setProperty(Key.toLatin1().constData(), Value);
    }
}
}  // namespace

void TWidgetTranslator::TranslateComponent(QObject* AComponent) {
    TranslateTree(AComponent);
}

// Runs the same walk as a first translation: each kept key is translated again from its stored
// original, so a language change needs no separate path.
void TWidgetTranslator::RetranslateComponent(QObject* AComponent) {
    TranslateTree(AComponent);
}

// Setting the same default action again makes each tool button copy the action's current texts,
// which ReadTexts leaves alone on the button.
void TWidgetTranslator::FixTranslations(QObject* AComponent) {
    QList<QToolButton*> buttons;
    CollectToolButtons(AComponent, buttons);
    for (QToolButton* button : buttons) {
        if (QAction* action = button->defaultAction()) {
            button->setDefaultAction(action);
        }
    }
}

void TWidgetTranslator::CollectToolButtons(QObject* Root, QList<QToolButton*>& Buttons) const {
    // Depth first, as findChildren lists them; a component kept on its own gets its own call.
    for (QObject* child : Root->children()) {
        if (KeptSeparately(child)) {
            continue;
        }
        if (auto* button = qobject_cast<QToolButton*>(child)) {
            Buttons.append(button);
        }
        CollectToolButtons(child, Buttons);
    }
}

// The cache is keyed by meta-object and cleared when the engine's list changes. A class counts as
// ignored when its own name or any ancestor's is listed.
bool TWidgetTranslator::IgnoredClass(const QMetaObject* Meta) {
    // Once per class and ignore list, not for every object of a walk.
    if (FIgnoredClassesSource != FEngine.IgnoredClasses()) {
        FIgnoredClassesSource = FEngine.IgnoredClasses();
        FIgnoredClass.clear();
    }
    const auto found = FIgnoredClass.constFind(Meta);
    if (found != FIgnoredClass.cend()) {
        return found.value();
    }
    bool ignored = false;
    for (const QString& cls : FIgnoredClassesSource) {
        const QByteArray name = cls.toLatin1();
        for (const QMetaObject* m = Meta; m && !ignored; m = m->superClass()) {
            ignored = qstrcmp(m->className(), name.constData()) == 0;
        }
    }
    FIgnoredClass.insert(Meta, ignored);
    return ignored;
}

void TWidgetTranslator::TranslateTree(QObject* Root) {
    // An ignored class ends the walk at that object, so its children are not translated either.
    if (IgnoredClass(Root->metaObject())) {
        return;
    }
    TranslateObject(Root);
    // Children may come and go while texts change (a combo box's popup): walk a snapshot.
    const QObjectList children = Root->children();
    for (QObject* child : children) {
        if (!KeptSeparately(child)) {
            TranslateTree(child);
        }
    }
}

TWidgetTranslator::TObjectTexts& TWidgetTranslator::RecordFor(QObject* Object) {
    // Records of freed objects are purged only when the map reaches FPurgeAt. The next threshold
    // is twice the survivors, at least 4096: 3000 left gives 6000.
    if (FRecords.size() >= FPurgeAt) {
        std::erase_if(FRecords, [](const auto& Entry) { return Entry.second.Object.isNull(); });
        FPurgeAt = std::max<std::size_t>(4096, FRecords.size() * 2);
    }
    TObjectTexts& record = FRecords[Object];
    if (record.Object != Object) {
        // New, or left by a freed object at the same address.
        record.Object = Object;
        record.Texts.clear();
    }
    return record;
}

void TWidgetTranslator::TranslateObject(QObject* Object) {
    const QList<TTextAccess> texts = ReadTexts(Object, FEngine.IgnoredProperties());
    TObjectTexts* record = nullptr;
    // Only a record whose Object still matches counts. One left at the same address by a freed
    // object is ignored here and reset by RecordFor if a text needs it.
    if (const auto found = FRecords.find(Object); found != FRecords.end() && found->second.Object == Object) {
        record = &found->second;  // else none, or a freed object's
    }
    if (texts.isEmpty() && !record) {
        return;
    }
    // Most objects carry only empty texts: they keep no record (an unset record reads as empty).
    for (const TTextAccess& text : texts) {
        TTextRecord* kept = nullptr;
        if (record) {
            for (TTextRecord& candidate : record->Texts) {
                if (candidate.Key == text.Key) {
                    kept = &candidate;
                    break;
                }
            }
        }
        // A released key is never touched again.
        if (kept && kept->Released) {
            continue;
        }
        if (kept && text.Value != kept->Applied) {
            // The program set this text itself since: it is no longer ours.
            kept->Released = true;
            kept->Original.clear();
            kept->Applied.clear();
            continue;
        }
        if (!kept) {
            // On a first sighting, empty texts get no entry; a non-empty value is stored as the
            // original. For "Save" translated to T, T is written. A later pass that reads T
            // retranslates from "Save"; one that reads anything else releases the key.
            if (text.Value.isEmpty()) {
                continue;
            }
            if (!record) {
                record = &RecordFor(Object);
            }
            record->Texts.push_back({text.Key, text.Value, QString(), false});
            kept = &record->Texts.back();
        }
        // The translation always starts from the stored original, never from the text now shown,
        // so texts do not drift across language changes.
        const QString translated = ::Translate(kept->Original);
        kept->Applied = translated;  // before the write, whose signals may translate this object again
        // An equal text is not written, which spares the object's change signals.
        if (translated != text.Value) {
            WriteText(Object, text.Key, translated);
        }
    }
}

void InstallCommonWidgets(TCommon& ACommon) {
    // Each request gets its own dialog on the stack, which is freed when Execute returns.
    ACommon.SetInputBoxExecutor([](const TInputBoxRequest& Request, QString& Value) {
        TInputBoxDialog box(Request.Owner);
        return box.Execute(Request, Value);
    });
    // The translator reaches ACommon through this captured pointer, so ACommon must outlive the
    // translator handed to it.
    TCommon* common = &ACommon;
    ACommon.SetComponentTranslator(std::make_unique<TWidgetTranslator>(
        ACommon.GnuGetText(),
        [common](const QObject* Object) { return common->IsKeptForTranslation(Object); }));
}
