/*
 * Carries the outcome of a method call as a plain value: `kind` says which of the other fields
 * count, and the three static functions build each kind while leaving the unrelated fields at
 * their defaults.
 */
#pragma once

#include "engine/encodable_value.h"

#include <optional>
#include <string>
#include <utility>

namespace pictarra::engine {

// The answer to a method call: a value, an error, or "this side does not know the method".
struct MethodResult
{
    enum class Kind { Success, Error, NotImplemented };

    Kind kind = Kind::NotImplemented;
    EncodableValue value;
    std::string errorCode;
    std::optional<std::string> errorMessage;
    EncodableValue errorDetails;

    static MethodResult success(EncodableValue result = {})
    {
        MethodResult r;
        r.kind = Kind::Success;
        r.value = std::move(result);
        return r;
    }

    static MethodResult error(std::string code, std::optional<std::string> message = std::nullopt,
                              EncodableValue details = {})
    {
        MethodResult r;
        r.kind = Kind::Error;
        r.errorCode = std::move(code);
        r.errorMessage = std::move(message);
        r.errorDetails = std::move(details);
        return r;
    }

    // A default-constructed result already has this kind, so a result that was never filled in
    // does not read as a success.
    static MethodResult notImplemented() { return MethodResult(); }

    bool isSuccess() const { return kind == Kind::Success; }
    bool isError() const { return kind == Kind::Error; }
    bool isNotImplemented() const { return kind == Kind::NotImplemented; }

    // Compares every field, including those the kind does not use.
    friend bool operator==(const MethodResult &, const MethodResult &) = default;
};

} // namespace pictarra::engine
