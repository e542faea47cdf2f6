// Qt's translations beside Trovix's catalogue.
#include "app/languages.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QString>
#include <QTranslator>

#include "host/core/base/translate.h"

namespace trovix::app {

// Loads the qtbase_ file for the catalogue's language and installs it. The application owns the
// translator as its parent and must outlive its use; a translator that loads nothing is deleted at
// once.
void useToolkitTranslations(QCoreApplication& application) {
    const std::string language = catalogueLanguage();
    if (language.empty())
        return;
    auto* qt = new QTranslator(&application);
    if (qt->load(QStringLiteral("qtbase_") + QString::fromStdString(language),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qt);
    else
        delete qt;
}

}  // namespace trovix::app
