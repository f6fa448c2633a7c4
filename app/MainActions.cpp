#include "app/MainActions.h"

#include "platform/ui/MenuText.h"
#include "select/ProjectServices.h"

#include <QAction>
#include <QVariant>

QAction* MakeAction(QObject& owner, const char* name, const QString& caption, int tag)
{
    auto* action = new QAction(caption, &owner);
    action->setObjectName(QString::fromLatin1(name));
    // A tool button's hint reads as the words of its caption; the toolkit's own hint would keep
    // a bracketed key letter ("Select Form(L)").
    if (caption.contains(QStringLiteral("(&")))
        action->setToolTip(StripHotkey(caption));
    action->setProperty("Tag", tag);
    return action;
}

QAction* TMainActions::CheckAction(TMainCheck item) const
{
    switch (item) {
    case TMainCheck::BlockShow:
        return BlockShow;
    case TMainCheck::TagShow:
        return TagShow;
    case TMainCheck::ReverseDraw:
        return ActionBlockRevDraw;
    case TMainCheck::ScaleEveryTab:
        return ActionScaleTab;
    case TMainCheck::ShowXAxis:
        return ActionShowXaxis;
    case TMainCheck::SoftGrayScale:
        return ActionSoftGrayScale;
    }
    return nullptr;
}

