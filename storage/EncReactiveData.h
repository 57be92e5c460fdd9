#pragma once

#include "engine/reactive/ReactiveProperty.h"
#include "storage/EncData.h"

namespace TevoUtil {

// An observable value whose reads come from a protected EncData; subscribers are fed the value
// read back after each write, so an equal write notifies nobody. Reads and writes throw
// EncDataError as EncData does.
template <class T> class EncReactiveData : public eng::ReactiveProperty<T> {
    static_assert(IsSupportedType<T>, "Unsupport type!");

public:
    EncReactiveData() : EncReactiveData(T{}) {}
    explicit EncReactiveData(const T& initialValue) : _encBody(initialValue) {
        this->SetValueAndNotify(_encBody.Value());
    }

    T Value() const override { return _encBody.Value(); }
    void SetValue(const T& value) override {
        _encBody.SetValue(value);
        this->SetValueAndNotify(_encBody.Value());
    }

private:
    friend struct EncDataTestAccess; // defined by tests only, to tamper with the held bytes
    EncData<T> _encBody;
};

} // namespace TevoUtil
