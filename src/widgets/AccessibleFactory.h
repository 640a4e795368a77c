#pragma once

#include <QAccessible>
#include <QString>

namespace AccessibleFactory {

// Makes `Interface` what a screen reader gets for every widget of class `Widget` (the class itself, not a subclass),
// in place of Qt's generic interface for its base class.
template <class Widget, class Interface> QAccessibleInterface* make(const QString& className, QObject* object)
{
    if (className == QLatin1String(Widget::staticMetaObject.className()) && object && object->isWidgetType())
        return new Interface(static_cast<Widget*>(object));
    return nullptr;
}

// Installs the factory above once for the whole program.
template <class Widget, class Interface> void install()
{
    static const bool installed = (QAccessible::installFactory(&make<Widget, Interface>), true);
    Q_UNUSED(installed);
}

} // namespace AccessibleFactory
