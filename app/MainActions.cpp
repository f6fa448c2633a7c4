#include "app/MainActions.h"

#include <QAction>
#include <QVariant>

QAction* MakeAction(QObject& owner, const char* name, const QString& caption, int tag)
{
    auto* action = new QAction(caption, &owner);
    action->setObjectName(QString::fromLatin1(name));
    action->setProperty("Tag", tag);
    return action;
}
