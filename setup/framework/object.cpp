#include "framework/object.h"

const CRuntimeClass* CObject::GetRuntimeClass() const
{
    static const CRuntimeClass classCObject = {"CObject"};
    return &classCObject;
}

void CObject::Serialize(CArchive&)
{
}
