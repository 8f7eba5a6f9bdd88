#ifndef SETUP_FRAMEWORK_OBJECT_H
#define SETUP_FRAMEWORK_OBJECT_H

class CArchive;

// Run-time class information; only the name is kept.
struct CRuntimeClass {
    const char* m_lpszClassName;
};

// Root of the persistent classes. Virtual operations in this order: the
// run-time class query, the destructor, Serialize. Classes that do not
// override the query report CObject's class.
class CObject {
public:
    virtual const CRuntimeClass* GetRuntimeClass() const;
    virtual ~CObject() = default;
    // Loads or stores the object; the archive decides the direction.
    virtual void Serialize(CArchive& ar);

protected:
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};

#endif
