/*
 * Each lookup here ends in QCoreApplication::translate under one shared context, and a text with
 * no translation comes back as the English passed in.
 */
#include "widgets/Texts.h"

#include <QCoreApplication>

#include "platform/Localize.h"

namespace ui {

QString L(const char* english) { return QCoreApplication::translate("Fyrnel", english); }
QString L(const QString& english) { return L(english.toUtf8().constData()); }

void installQtTranslator() {
  fyrnel::setTranslator([](const std::string& english) {
    return QCoreApplication::translate("Fyrnel", english.c_str()).toStdString();
  });
}

}  // namespace ui
