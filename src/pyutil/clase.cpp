#include "pyutil/clase.h"

namespace quirova::py {

nb::object make_class(const char* name, nb::handle bases, nb::dict body, const char* module,
                      const char* doc, const char* qualname) {
  // What types.new_class does: resolve __mro_entries__, pick the metaclass
  // and let it prepare the namespace.
  nb::module_ types = nb::module_::import_("types");
  nb::object resolved = types.attr("resolve_bases")(bases);
  nb::object prepared = types.attr("prepare_class")(name, resolved);
  nb::object meta = prepared[0];
  nb::object ns = prepared[1];
  // The order a class statement fills its namespace in.
  ns[nb::str("__module__")] = nb::str(module);
  ns[nb::str("__qualname__")] = nb::str(qualname ? qualname : name);
  if (doc) ns[nb::str("__doc__")] = nb::str(doc);
  for (auto [key, value] : body) ns[key] = value;
  if (!resolved.is(bases)) ns[nb::str("__orig_bases__")] = bases;
  return meta(name, resolved, ns);
}

}  // namespace quirova::py
