/*
 * Tests an id first as a whole and then one UTF-16 unit after another.
 */
#include "Core/ai/AIModel.h"

bool AIModel::isValidID(const QString &id)
{
    if (id.isEmpty() || id.size() > 200 || id == QLatin1String(".") || id == QLatin1String(".."))
        return false;
    for (QChar c : id) {
        // A character beyond U+FFFF is stored as two surrogate units, so an id with an emoji is
        // refused here.
        if (c.isSpace() || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format
            || c.category() == QChar::Other_Surrogate || c.category() == QChar::Separator_Line
            || c.category() == QChar::Separator_Paragraph)
            return false;
        switch (c.unicode()) {
        case u'/':
        case u'?':
        case u'#':
        case u'%':
        case u'\\':
            return false;
        default:
            break;
        }
    }
    return true;
}
