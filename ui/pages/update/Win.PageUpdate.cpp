#include "Win.PageUpdate.h"

#include "AdvGlowButton.h"
#include "Win.DlgWait.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>

TPageUpdate::TPageUpdate(QObject* AOwner, bool AutoCreateView)
    : TBaseView(AOwner, AutoCreateView),
      GrdUpdateFiles(new QTableWidget(0, 5, PnlView())),
      PrBUpdateProcess(new QProgressBar(PnlView())),
      LblUpdateElapsedTime(new QLabel(PnlView())),
      LblUpdatePercent(new QLabel(PnlView())),
      BtnRefresh(new QPushButton(QStringLiteral("Refresh"), PnlView())),
      BtnUpdateFirmware(new TAdvGlowButton(PnlView())),
      BtnUpdateFirmwareFast(new TAdvGlowButton(PnlView())),
      BtnUpdateOpenFile(new TAdvGlowButton(PnlView())) {
    // The page's name is its caption: the view switcher files it under it.
    setObjectName(QStringLiteral("PageUpdate"));
    setWindowTitle(QStringLiteral("PageUpdate"));
    GrdUpdateFiles->setObjectName(QStringLiteral("GrdUpdateFiles"));
    PrBUpdateProcess->setObjectName(QStringLiteral("PrBUpdateProcess"));
    LblUpdateElapsedTime->setObjectName(QStringLiteral("LblUpdateElapsedTime"));
    LblUpdatePercent->setObjectName(QStringLiteral("LblUpdatePercent"));
    BtnRefresh->setObjectName(QStringLiteral("BtnRefresh"));
    BtnUpdateFirmware->setObjectName(QStringLiteral("BtnUpdateFirmware"));
    BtnUpdateFirmwareFast->setObjectName(QStringLiteral("BtnUpdateFirmwareFast"));
    BtnUpdateOpenFile->setObjectName(QStringLiteral("BtnUpdateOpenFile"));

    GrdUpdateFiles->setHorizontalHeaderLabels({QStringLiteral("File"), QStringLiteral("Device"),
                                               QStringLiteral("Version"), QStringLiteral("Release"),
                                               QStringLiteral("Description")});
    GrdUpdateFiles->setSelectionBehavior(QAbstractItemView::SelectRows);
    GrdUpdateFiles->setSelectionMode(QAbstractItemView::SingleSelection);
    GrdUpdateFiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GrdUpdateFiles->horizontalHeader()->setStretchLastSection(true);
    GrdUpdateFiles->setGeometry(8, 8, 624, 280);
    BtnRefresh->setGeometry(8, 296, 96, 28);
    BtnUpdateFirmware->setGeometry(112, 296, 160, 28);
    BtnUpdateFirmwareFast->setGeometry(280, 296, 160, 28);
    BtnUpdateOpenFile->setGeometry(448, 296, 184, 28);
    PrBUpdateProcess->setGeometry(8, 332, 520, 22);
    PrBUpdateProcess->setTextVisible(false);
    PrBUpdateProcess->setValue(0);
    LblUpdatePercent->setGeometry(536, 332, 96, 22);
    LblUpdatePercent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LblUpdateElapsedTime->setGeometry(8, 360, 300, 22);
    connect(BtnRefresh, &QPushButton::clicked, this, [this] { Refresh(); });
}

TPageUpdate::~TPageUpdate() {
    CleanDependencies();
}

void TPageUpdate::InitDependencies(TUpdater* AUpdater) {
    CleanDependencies();
    FUpdater = AUpdater;
    if (!FUpdater) {
        return;
    }
    FUpdater->FOnPageUpdateDisplayUpdateFileInfo = [this](int N) { DisplayUpdateFileInfo(N); };
    FUpdater->FOnPageUpdateGetFile = [this] { return SelectedFile(); };
    FUpdater->FOnShowWaitDialog = [](const TWaitDialogRequest& R) {
        return TDlgWait::ShowWaitDialog(R.CancelText, R.OnCancel, R.OnGetElapsedTime, R.OnGetProgress,
                                        R.OnGetStatus, R.OnStop);
    };
    FUpdater->SetProgressView(this);
    auto* switcher = dynamic_cast<TViewSwitcher*>(ViewSwitcher);
    QObject* actions = switcher ? switcher->ActionList() : nullptr;
    const auto action = [actions](const char* Name) {
        return actions ? actions->findChild<QAction*>(QLatin1String(Name)) : nullptr;
    };
    BtnUpdateFirmware->SetAction(action("ActUpdateFirmware"));
    BtnUpdateFirmwareFast->SetAction(action("ActUpdateFirmwareFast"));
    BtnUpdateOpenFile->SetAction(action("ActUpdateOpenFile"));
}

void TPageUpdate::CleanDependencies() {
    if (!FUpdater) {
        return;
    }
    FUpdater->FOnPageUpdateDisplayUpdateFileInfo = nullptr;
    FUpdater->FOnPageUpdateGetFile = nullptr;
    FUpdater->FOnShowWaitDialog = nullptr;
    FUpdater->SetProgressView(nullptr);
    FUpdater = nullptr;
}

void TPageUpdate::Refresh() {
    if (FUpdater) {
        FUpdater->ReloadFileInfo(true);
    }
}

std::vector<TUpdateFile*> TPageUpdate::ListedFiles() const {
    std::vector<TUpdateFile*> files;
    if (!FUpdater) {
        return files;
    }
    for (const auto& file : FUpdater->UpdateFiles()) {
        files.push_back(file.get());
    }
    for (const auto& file : FUpdater->ExtraFiles()) {
        files.push_back(file.get());
    }
    return files;
}

void TPageUpdate::DisplayUpdateFileInfo(int N) {
    const std::vector<TUpdateFile*> files = ListedFiles();
    const int rows = std::min(N, static_cast<int>(files.size()));
    GrdUpdateFiles->clearContents();
    GrdUpdateFiles->setRowCount(rows);
    for (int row = 0; row < rows; ++row) {
        const TUpdateFile* file = files[static_cast<std::size_t>(row)];
        const QString cells[] = {file->FileName, file->Device, file->Firmware, file->ReleaseDate,
                                 file->Description};
        for (int column = 0; column < 5; ++column) {
            GrdUpdateFiles->setItem(row, column, new QTableWidgetItem(cells[column]));
        }
    }
}

TUpdateFile* TPageUpdate::SelectedFile() const {
    const int row = GrdUpdateFiles->currentRow();
    const std::vector<TUpdateFile*> files = ListedFiles();
    if (row < 0 || row >= static_cast<int>(files.size()) || GrdUpdateFiles->selectedItems().isEmpty()) {
        return nullptr;
    }
    return files[static_cast<std::size_t>(row)];
}

void TPageUpdate::SelectFile(const QString& FullPath) {
    const std::vector<TUpdateFile*> files = ListedFiles();
    for (std::size_t row = 0; row < files.size(); ++row) {
        if (files[row]->FullPath == FullPath && static_cast<int>(row) < GrdUpdateFiles->rowCount()) {
            GrdUpdateFiles->selectRow(static_cast<int>(row));
            return;
        }
    }
}

void TPageUpdate::SetUpdateProgress(int Position, int Maximum) {
    PrBUpdateProcess->setRange(0, std::max(Maximum, 0));
    PrBUpdateProcess->setValue(Position);
}

void TPageUpdate::SetUpdatePercentText(const QString& Text) {
    LblUpdatePercent->setText(Text);
}

void TPageUpdate::SetUpdateElapsedTimeText(const QString& Text) {
    LblUpdateElapsedTime->setText(Text);
}
