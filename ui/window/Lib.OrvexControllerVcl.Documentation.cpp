// The controller's documentation actions, form part: the documents folder beside the program, and
// the wiring schemas, manuals and change log in the user's language (TCommon picks the language
// variant and falls back). Main thread only.

#include "Lib.Common.h"
#include "Lib.OrvexControllerVcl.h"
#include "Lib.Types.h"

#include <utility>

namespace {

// The document each action opens; keyed by action, since the schema captions are composed at run
// time.
const std::pair<const char*, const char*> SchemaDocuments[] = {
    {"ActSchemasDirect", "schema_DIRECT.pdf"},
    {"ActSchemasVorda", "schema_VORDA.pdf"},
    {"ActSchemasTovel", "schema_Dravik.pdf"},
    {"ActSchemasBrantEco", "schema_ORVEX_32.pdf"},
    {"ActSchemasBrant", "schema_ORVEX_64.pdf"},
    {"ActSchemasDiesel", "schema_DIESEL.pdf"},
    {"ActSchemasEzp", "schema_EZP.pdf"},
    {"ActSchemasEpp", "schema_EPP.pdf"},
    {"ActSchemasMasterSlave", "schema_MASTER_SLAVE.pdf"},
    {"ActSchemasAssemblyManual", "assembly_manual.pdf"},
    {"ActSchemasFeskOrvexFamily", "info.txt"},
};

}  // namespace

void TOrvexControllerVcl::InstallDocumentationHandlers() {
    const auto manuals = [](QObject*) {
        if (Common) {
            Common->ShellOpenDir(TCommon::GetExePath() + Common->DocsDir());
        }
    };
    InstallActionHandler("ActManuals", manuals);
    InstallActionHandler("ActQuickManuals", manuals);
    for (const auto& [action, document] : SchemaDocuments) {
        const QString name = QString::fromLatin1(document);
        InstallActionHandler(action, [name](QObject*) {
            if (Common) {
                Common->ShellOpenSchemaFile(name);
            }
        });
    }
    InstallActionHandler("ActSchemasChangelog", [](QObject*) {
        if (Common) {
            Common->ShellOpenReadMeFile(QStringLiteral("ReadMe.txt"));
        }
    });
    const auto notImplemented = [](QObject*) {
        throw EProgrammingError(QStringLiteral("Not implemented yet"));
    };
    InstallActionHandler("ActEnginesTypesFile", notImplemented);
    InstallActionHandler("ActEnginesTypesWeb", notImplemented);
    // The E-Assembly sheet is always hidden; its handler does nothing.
    InstallActionHandler("ActEAssemblyManual", [](QObject*) {});
}

void TOrvexControllerVcl::SendEAssemblyManual(const QString&, bool) {
    if (Common) {
        Common->WarningBeep(QStringLiteral("SendEAssemblyManual"), false);
    }
}
