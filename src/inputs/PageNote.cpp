/*
 * Words an error answer as the note logged before the search.
 */
#include "inputs/PageNote.h"

QString PageNote(const HttpAnswer& answer)
{
    if (!answer.IsError())
        return {};
    return QStringLiteral("the server answered %1 for the page").arg(answer.Text());
}
