#pragma once
// One side-menu or forms-list entry; built by hand, no parser. `type` is the entry's kind (100 and
// up), `desc` a description line in the side menu or a form code in the forms list.
#include "model/RecordProperty.h"

class QVTLeftMenu
{
public:
    int type() const { return m_type; }
    void setType(int type) { m_type = type; }

    HC_TEXT_PROPERTY(title, setTitle)
    HC_TEXT_PROPERTY(desc, setDesc)

private:
    int m_type = 0;
};
