// Values to automation values and back.
#include "basic/boundary.h"

#include "basic/value_ops.h"
#include "platform/automation_error.h"

namespace tavlo::basic {

namespace {

// Copies values between the Basic side's Value and the automation side's Variant. Each direction
// picks the conversion by the type tag of its input and builds a new result; arrays are converted
// element by element through the same function, with their element type translated by the two
// mapping helpers. Input that has no counterpart raises a type mismatch. No state is kept between
// calls.
VarType varTypeOfKind(Kind k) {
  switch (k) {
    case Kind::Boolean:
      return VarType::Boolean;
    case Kind::Byte:
      return VarType::Byte;
    case Kind::Integer:
      return VarType::Integer;
    case Kind::Long:
      return VarType::Long;
    case Kind::Single:
      return VarType::Single;
    case Kind::Double:
      return VarType::Double;
    case Kind::Currency:
      return VarType::Currency;
    case Kind::Date:
      return VarType::Date;
    case Kind::String:
      return VarType::String;
    case Kind::Object:
      return VarType::Object;
    default:
      return VarType::Variant;
  }
}

// Used for the element type of an incoming array. Types without a case here give Variant elements,
// whose actual kinds are then settled one by one in fromVariant().
Kind kindOfVarType(VarType t) {
  switch (t) {
    case VarType::Boolean:
      return Kind::Boolean;
    case VarType::Byte:
      return Kind::Byte;
    case VarType::Integer:
      return Kind::Integer;
    case VarType::Long:
      return Kind::Long;
    case VarType::Single:
      return Kind::Single;
    case VarType::Double:
      return Kind::Double;
    case VarType::Currency:
      return Kind::Currency;
    case VarType::Date:
      return Kind::Date;
    case VarType::String:
      return Kind::String;
    case VarType::Object:
      return Kind::Object;
    default:
      return Kind::Variant;
  }
}

}  // namespace

Variant toVariant(const Value& v) {
  switch (v.kind()) {
    case Kind::Empty:
      return Variant();
    case Kind::Null:
      return Variant::null();
    // Missing stays apart from Empty, so an omitted argument is not taken for an empty one;
    // fromVariant() restores it.
    case Kind::Missing:
      return Variant::missing();
    case Kind::Error:
      return Variant::errorValue(v.rawError());
    case Kind::Boolean:
      return Variant(v.rawBool());
    case Kind::Byte:
      return Variant(v.rawByte());
    case Kind::Integer:
      return Variant(v.rawInteger());
    case Kind::Long:
      return Variant(v.rawLong());
    case Kind::Single:
      return Variant(v.rawSingle());
    case Kind::Double:
      return Variant(v.rawDouble());
    case Kind::Currency:
      // The raw scaled amount is passed on as it is and read back through scaled, so no rounding
      // occurs either way.
      return Variant(Currency{v.rawCurrency()});
    case Kind::Date:
      // A date is held as a double serial, hence rawDouble().
      return Variant(tavlo::Date{v.rawDouble()});
    case Kind::String:
      return Variant(std::string(v.strView()));
    case Kind::Object:
      return Variant(v.objectRef());
    case Kind::Array: {
      const ArrRep& a = *v.rawArray();
      // The result is a separate array with the same bounds, so assigning to its elements does not
      // change the source array.
      auto out =
          std::make_shared<VariantArray>(varTypeOfKind(a.element->kind), a.bounds.toVector());
      // Elements are copied by flat offset, whatever the number of dimensions: bounds 1 to 2 and 1
      // to 3 give offsets 0 to 5. Both sides must therefore store elements in the same order.
      for (size_t i = 0; i < a.items.size(); ++i)
        out->atOffset(i) = toVariant(a.items[i]);
      return Variant(std::move(out));
    }
    default:
      // No return follows, so raiseError() must not come back.
      raiseError(ErrorNumber::TypeMismatch);
  }
}

Value fromVariant(const Variant& v) {
  switch (v.type()) {
    case VarType::Empty:
      return Value();
    case VarType::Null:
      return Value::null();
    case VarType::Boolean:
      return Value::boolean(v.toBool());
    case VarType::Byte:
      return Value::byte(v.toByte());
    case VarType::Integer:
      return Value::integer(v.toInteger());
    case VarType::Long:
      return Value::longValue(v.toLong());
    case VarType::Single:
      return Value::single(v.toSingle());
    case VarType::Double:
      return Value::dbl(v.toDouble());
    case VarType::Currency:
      return Value::currency(v.toCurrency().scaled);
    case VarType::Date:
      return Value::date(v.toDate().serial);
    case VarType::String:
      return Value::text(v.stringRef());
    case VarType::Object:
      return Value::object(v.toObject());
    case VarType::Error:
      // A missing argument travels under the Error type, so it has to be tested before the code is
      // read, or it would turn into an ordinary error value.
      if (v.isMissing()) return Value::missing();
      return Value::errorValue(v.errorCode());
    default:
      break;
  }
  if (v.isArray()) {
    const VariantArray& a = v.array();
    auto* rep = new ArrRep(&declaredTypeOf(kindOfVarType(a.elementType())), {});
    // The Value takes over the new array before it is filled, so the array is released if
    // converting an element raises an error. rep stays usable for filling while out holds it.
    Value out = Value::adoptArray(rep);
    rep->bounds = a.bounds();
    rep->items.reserve(a.size());
    // Appending in offset order puts element i at offset i, matching the bounds copied above.
    // Nested arrays are handled by the recursion.
    for (size_t i = 0; i < a.size(); ++i)
      rep->items.push_back(fromVariant(a.atOffset(i)));
    return out;
  }
  // Reached by a type that has no case above and is not an array.
  raiseError(ErrorNumber::TypeMismatch);
}

}  // namespace tavlo::basic
