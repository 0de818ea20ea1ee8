#pragma once
// The edition's status page: its contact data and its logos (drawn by the program). Main thread
// only.

#include "Win.PageStatus.h"

class TPageStatusOrvexQuarn : public TPageStatus {
    Q_OBJECT
public:
    explicit TPageStatusOrvexQuarn(QObject* AOwner = nullptr, bool AutoCreateView = true);

    void ShowCompanyInfo() override;

    // The edition's contact data.
    static constexpr const char* MakerName = "Orvex Gas Systems";
    static constexpr const char* SupportMail = "support@orvex.example";
    static constexpr const char* SupportPhone = "+48 12 000 00 00";
    static constexpr const char* WebDomain = "www.orvex.example";

protected:
    QPixmap LogoPicture(int Index) const override;
    bool LogoStretched(int Index) const override;
};
