// CObject, the root of the persistent classes, and its run-time class.
#include "framework/object.h"

const CRuntimeClass* CObject::GetRuntimeClass() const
{
    static const CRuntimeClass classCObject = {"CObject"};
    return &classCObject;
}

void CObject::Serialize(CArchive&)
{
}
