#pragma once
// The status page, the program's first page: five large buttons for the most used tasks (each
// bound to its quick action), the connection-schemas button with the manuals menu, the program and
// controller version lines, and the edition's contact box with a logo for the current application
// type. The edition's page (TPageStatusOrvexQuarn) supplies the contact data and the logos through
// ShowCompanyInfo, which runs once the page is constructed; the base has no contact data and
// raises EProgrammingError there. Absolute layout at the design size 796 x 402. Main thread only.

#include "Lib.BaseView.h"
#include "Lib.Types.h"

class QFrame;
class QLabel;
class QToolButton;
class TAdvGlowButton;
class TRWNotebook;

class TPageStatus : public TBaseView {
    Q_OBJECT
public:
    explicit TPageStatus(QObject* AOwner = nullptr, bool AutoCreateView = true);

    // Runs ShowCompanyInfo (the form's creation), then hands the page to the switcher.
    void AfterConstruction() override;

    // --- IBaseView
    void InitDependencies() override {}
    void CleanDependencies() override {}
    void PrepareControls(TResizeHelper*) override {}
    void UpdateControlColors() override;
    void UpdateControlSize(QWidget*) override {}
    void RetranslateUI() override;
    void SetThreadOptions(bool) override {}
    void UpdateCyclicValues() override {}
    // Shows the logo of the manager's application type (page 0 for a type without one).
    void UpdateGUIToHardware() override;
    void UpdateUI(bool ViewActive) override;

    // Fills and shows the contact data; every edition overrides it.
    virtual void ShowCompanyInfo();

    // The notebook's pages: one per application type in ordinal order, page 0 the default logo.
    static constexpr int LogoPageCount = 9;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    // The edition's logo for the notebook page Index (0 .. LogoPageCount - 1) and whether it is
    // stretched to the panel; the base has none.
    virtual QPixmap LogoPicture(int Index) const;
    virtual bool LogoStretched(int Index) const;
    // Puts the edition's logo into the notebook's page shown at construction's end; each other page
    // gets its logo when it is first shown (nine drawn pictures, of which one is seen at a time).
    void LoadLogos();
    void LoadLogo(int Index);
    // What the page reads of the controller: the version lines (TOrvexController.PrepareProductInfo)
    // and the ordinal of the application type the view follows (GetViewModeBasedOnAction).
    virtual void PrepareProductInfo(TProductInfoArray& Info) const;
    virtual int ApplicationTypeOrdinal() const;

    QWidget* PnlPage;
    QFrame* PnlVersionInfo;
    QWidget* GdPActions;
    QToolButton* BtBAction1;
    QToolButton* BtBAction2;
    QToolButton* BtBAction3;
    QToolButton* BtBAction4;
    QToolButton* BtBAction5;
    TAdvGlowButton* AdvGwBConnectionSchemas;
    QLabel* LblProgramVersion;
    QLabel* LblSoftVer;
    QLabel* LblGasEcuVersion;
    QLabel* LblFirmAppVer;
    QLabel* LblFirmBootVer;
    QLabel* LblFirmInfo;
    QLabel* LblFirmInfoExtd;
    QFrame* PnlCompany;
    QWidget* PnlCompanyInfo;
    QLabel* LblCompanyName;
    QLabel* LblCompanyAddress;
    QLabel* LblCompanyZipCode;
    QLabel* LblCompanyPhone;
    QLabel* LblCompanyFax;
    QLabel* LblCompanyHomePage;
    QWidget* PnlCompanyImage;
    TRWNotebook* NtBCompanyLogo;
    QSize FLogoSize;

private:
    // The task buttons in their grid cells; the logo pages at the notebook's size.
    void PlaceActionButtons();
    void FitLogos();
    void UpdateVersionInfo();
    void LblProgramVersionMouseEnter();
    void LblCompanyHomePageClick();
};
