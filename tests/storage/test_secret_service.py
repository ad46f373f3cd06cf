#!/usr/bin/python3
"""A Secret Service for tests, on the session bus it is started on (a private one: see
run_with_keyring.sh --own-service). It holds its items in memory and answers the collection, item
and prompt interfaces the way gnome-keyring does, but its prompts are scripted instead of shown:

  --keyring none|locked|unlocked   no default keyring yet (the first write asks to create one),
                                   one that is locked (the first access asks to unlock it), or one
                                   that is open.
  --prompts complete|dismiss|hold  answer every prompt at once as the person would by creating or
                                   unlocking, or by cancelling; or keep it waiting until the test
                                   answers it (Answer).

The test steers it through org.merovane.TestSecretService at /org/merovane/TestSecretService:
Prompts() counts the prompts shown, Waiting() those not yet answered, Answer(dismissed) answers
the oldest, SetPrompts(mode) changes the script, Lock() locks the keyring, Keys() lists the keys
stored (the "user" attribute QtKeychain gives each item), Reset(keyring, prompts) starts over as
if just started (for the next case of a test, whose libsecret keeps its session with the service). PromptShown(kind) tells when a prompt
is shown ("create" or "unlock"). It prints "ready" once it owns its names.

Only the plain session algorithm is offered, as a test needs no transport encryption; nothing is
written to disk.
"""

import argparse
import sys
import time

from gi.repository import Gio, GLib

BASE = "/org/freedesktop/secrets"
SERVICE_IFACE = "org.freedesktop.Secret.Service"
COLLECTION_IFACE = "org.freedesktop.Secret.Collection"
ITEM_IFACE = "org.freedesktop.Secret.Item"
PROMPT_IFACE = "org.freedesktop.Secret.Prompt"
SESSION_IFACE = "org.freedesktop.Secret.Session"
CONTROL_IFACE = "org.merovane.TestSecretService"
CONTROL_PATH = "/org/merovane/TestSecretService"

XML = """
<node>
  <interface name="org.freedesktop.Secret.Service">
    <method name="OpenSession">
      <arg type="s" direction="in"/><arg type="v" direction="in"/>
      <arg type="v" direction="out"/><arg type="o" direction="out"/>
    </method>
    <method name="CreateCollection">
      <arg type="a{sv}" direction="in"/><arg type="s" direction="in"/>
      <arg type="o" direction="out"/><arg type="o" direction="out"/>
    </method>
    <method name="SearchItems">
      <arg type="a{ss}" direction="in"/>
      <arg type="ao" direction="out"/><arg type="ao" direction="out"/>
    </method>
    <method name="Unlock">
      <arg type="ao" direction="in"/><arg type="ao" direction="out"/><arg type="o" direction="out"/>
    </method>
    <method name="Lock">
      <arg type="ao" direction="in"/><arg type="ao" direction="out"/><arg type="o" direction="out"/>
    </method>
    <method name="GetSecrets">
      <arg type="ao" direction="in"/><arg type="o" direction="in"/>
      <arg type="a{o(oayays)}" direction="out"/>
    </method>
    <method name="ReadAlias">
      <arg type="s" direction="in"/><arg type="o" direction="out"/>
    </method>
    <method name="SetAlias">
      <arg type="s" direction="in"/><arg type="o" direction="in"/>
    </method>
    <property name="Collections" type="ao" access="read"/>
  </interface>
  <interface name="org.freedesktop.Secret.Collection">
    <method name="Delete"><arg type="o" direction="out"/></method>
    <method name="SearchItems">
      <arg type="a{ss}" direction="in"/><arg type="ao" direction="out"/>
    </method>
    <method name="CreateItem">
      <arg type="a{sv}" direction="in"/><arg type="(oayays)" direction="in"/><arg type="b" direction="in"/>
      <arg type="o" direction="out"/><arg type="o" direction="out"/>
    </method>
    <property name="Items" type="ao" access="read"/>
    <property name="Label" type="s" access="read"/>
    <property name="Locked" type="b" access="read"/>
    <property name="Created" type="t" access="read"/>
    <property name="Modified" type="t" access="read"/>
  </interface>
  <interface name="org.freedesktop.Secret.Item">
    <method name="Delete"><arg type="o" direction="out"/></method>
    <method name="GetSecret">
      <arg type="o" direction="in"/><arg type="(oayays)" direction="out"/>
    </method>
    <method name="SetSecret"><arg type="(oayays)" direction="in"/></method>
    <property name="Locked" type="b" access="read"/>
    <property name="Attributes" type="a{ss}" access="read"/>
    <property name="Label" type="s" access="read"/>
    <property name="Created" type="t" access="read"/>
    <property name="Modified" type="t" access="read"/>
  </interface>
  <interface name="org.freedesktop.Secret.Prompt">
    <method name="Prompt"><arg type="s" direction="in"/></method>
    <method name="Dismiss"/>
    <signal name="Completed"><arg type="b"/><arg type="v"/></signal>
  </interface>
  <interface name="org.freedesktop.Secret.Session">
    <method name="Close"/>
  </interface>
  <interface name="org.merovane.TestSecretService">
    <method name="Prompts"><arg type="u" direction="out"/></method>
    <method name="Waiting"><arg type="u" direction="out"/></method>
    <method name="Answer"><arg type="b" direction="in"/></method>
    <method name="SetPrompts"><arg type="s" direction="in"/></method>
    <method name="Lock"/>
    <method name="Keys"><arg type="as" direction="out"/></method>
    <method name="Reset"><arg type="s" direction="in"/><arg type="s" direction="in"/></method>
    <signal name="PromptShown"><arg type="s"/></signal>
  </interface>
</node>
"""

NODE = Gio.DBusNodeInfo.new_for_xml(XML)


def iface(name):
    return NODE.lookup_interface(name)


class Failure(Exception):
    def __init__(self, name, message):
        super().__init__(message)
        self.name = name


def no_such_object(path):
    return Failure("org.freedesktop.Secret.Error.NoSuchObject", "No such object: " + path)


class Collection:
    def __init__(self, path, label, locked):
        self.path = path
        self.label = label
        self.locked = locked
        self.items = []
        self.created = int(time.time())


class Item:
    def __init__(self, path, collection, label, attributes, secret, content_type):
        self.path = path
        self.collection = collection
        self.label = label
        self.attributes = attributes
        self.secret = secret
        self.content_type = content_type
        self.created = int(time.time())


class Prompt:
    def __init__(self, path, kind, complete, dismiss):
        self.path = path
        self.kind = kind
        self._complete = complete  # () -> GLib.Variant of the result
        self._dismiss = dismiss    # () -> GLib.Variant of the (empty) result
        self.shown = False
        self.answered = False


class SecretService:
    def __init__(self, connection, keyring, prompts):
        self.bus = connection
        self.prompt_mode = prompts
        self.collections = {}
        self.aliases = {}
        self.items = {}
        self.prompts = {}
        self.waiting = []
        self.shown = 0
        self.counter = 0
        self.sessions = set()
        self.registered = {}
        self.register(BASE, SERVICE_IFACE)
        self.register(CONTROL_PATH, CONTROL_IFACE)
        self.register(BASE + "/aliases/default", COLLECTION_IFACE)
        self.reset(keyring)

    def reset(self, keyring):
        """Forgets every keyring, item and prompt; the sessions stay open."""
        for path in list(self.items) + list(self.collections) + list(self.prompts):
            self.unregister(path)
        self.collections, self.aliases, self.items, self.prompts = {}, {}, {}, {}
        self.waiting = []
        self.shown = 0
        if keyring != "none":
            login = self.add_collection("login", "Login", locked=(keyring == "locked"))
            self.aliases["default"] = login.path

    # --- objects on the bus -----------------------------------------------------------------------

    def register(self, path, interface):
        self.registered.setdefault(path, []).append(
            self.bus.register_object(path, iface(interface), self.on_call, self.on_get, None))

    def unregister(self, path):
        for registration in self.registered.pop(path, []):
            self.bus.unregister_object(registration)

    def next_path(self, prefix):
        self.counter += 1
        return "%s%d" % (prefix, self.counter)

    def add_collection(self, name, label, locked):
        collection = Collection(BASE + "/collection/" + name, label, locked)
        self.collections[collection.path] = collection
        self.register(collection.path, COLLECTION_IFACE)
        return collection

    def collection_at(self, path):
        prefix = BASE + "/aliases/"
        if path.startswith(prefix):
            path = self.aliases.get(path[len(prefix):], "")
        collection = self.collections.get(path)
        if collection is None:
            raise no_such_object(path)
        return collection

    def object_at(self, path):
        if path in self.items:
            return self.items[path]
        return self.collection_at(path)

    def new_prompt(self, kind, complete, dismiss):
        prompt = Prompt(self.next_path(BASE + "/prompt/p"), kind, complete, dismiss)
        self.prompts[prompt.path] = prompt
        self.register(prompt.path, PROMPT_IFACE)
        return prompt.path

    def finish_prompt(self, prompt, dismissed):
        if prompt.answered:
            return
        prompt.answered = True
        if prompt in self.waiting:
            self.waiting.remove(prompt)
        result = prompt._dismiss() if dismissed else prompt._complete()
        self.bus.emit_signal(None, prompt.path, PROMPT_IFACE, "Completed",
                             GLib.Variant("(bv)", (dismissed, result)))
        self.unregister(prompt.path)
        del self.prompts[prompt.path]

    def show_prompt(self, prompt):
        if prompt.shown:
            return
        prompt.shown = True
        self.shown += 1
        self.bus.emit_signal(None, CONTROL_PATH, CONTROL_IFACE, "PromptShown", GLib.Variant("(s)", (prompt.kind,)))
        if self.prompt_mode == "hold":
            self.waiting.append(prompt)
        else:
            # After the reply to Prompt(), as a real prompt answers later than the call returns.
            dismissed = self.prompt_mode == "dismiss"
            GLib.idle_add(lambda: self.finish_prompt(prompt, dismissed) and False)

    def unlock_prompt(self, objects, collections):
        def complete():
            for collection in collections:
                collection.locked = False
            # The objects asked for, now unlocked.
            return GLib.Variant("ao", list(objects))
        return self.new_prompt("unlock", complete, lambda: GLib.Variant("ao", []))

    # --- the interfaces ---------------------------------------------------------------------------

    def on_get(self, connection, sender, path, interface, prop):
        try:
            if interface == SERVICE_IFACE and prop == "Collections":
                return GLib.Variant("ao", list(self.collections))
            if interface == COLLECTION_IFACE:
                collection = self.collection_at(path)
                return {
                    "Items": lambda: GLib.Variant("ao", [i.path for i in collection.items]),
                    "Label": lambda: GLib.Variant("s", collection.label),
                    "Locked": lambda: GLib.Variant("b", collection.locked),
                    "Created": lambda: GLib.Variant("t", collection.created),
                    "Modified": lambda: GLib.Variant("t", collection.created),
                }[prop]()
            if interface == ITEM_IFACE:
                item = self.items[path]
                return {
                    "Locked": lambda: GLib.Variant("b", item.collection.locked),
                    "Attributes": lambda: GLib.Variant("a{ss}", item.attributes),
                    "Label": lambda: GLib.Variant("s", item.label),
                    "Created": lambda: GLib.Variant("t", item.created),
                    "Modified": lambda: GLib.Variant("t", item.created),
                }[prop]()
        except (KeyError, Failure):
            pass
        return None

    def on_call(self, connection, sender, path, interface, method, parameters, invocation):
        try:
            handler = getattr(self, "%s_%s" % (interface.rsplit(".", 1)[1], method))
            result = handler(path, *parameters.unpack())
            invocation.return_value(result)
        except Failure as failure:
            invocation.return_dbus_error(failure.name, str(failure))

    def Service_OpenSession(self, path, algorithm, _input):
        if algorithm != "plain":
            raise Failure("org.freedesktop.DBus.Error.NotSupported", "Only the plain algorithm")
        session = self.next_path(BASE + "/session/s")
        self.sessions.add(session)
        self.register(session, SESSION_IFACE)
        return GLib.Variant("(vo)", (GLib.Variant("s", ""), session))

    def Session_Close(self, path):
        self.sessions.discard(path)
        self.unregister(path)
        return None

    def Service_CreateCollection(self, path, properties, alias):
        label = properties.get(COLLECTION_IFACE + ".Label", alias or "Keyring")
        if alias and alias in self.aliases:
            return GLib.Variant("(oo)", (self.aliases[alias], "/"))

        def complete():
            collection = self.add_collection(alias or self.next_path("c"), label, locked=False)
            if alias:
                self.aliases[alias] = collection.path
            return GLib.Variant("o", collection.path)
        # Creating a keyring always asks for its password.
        return GLib.Variant("(oo)", ("/", self.new_prompt("create", complete, lambda: GLib.Variant("o", "/"))))

    def matching(self, attributes, collections):
        return [item for c in collections for item in c.items
                if all(item.attributes.get(k) == v for k, v in attributes.items())]

    def Service_SearchItems(self, path, attributes):
        found = self.matching(attributes, self.collections.values())
        return GLib.Variant("(aoao)", ([i.path for i in found if not i.collection.locked],
                                       [i.path for i in found if i.collection.locked]))

    def Collection_SearchItems(self, path, attributes):
        return GLib.Variant("(ao)", ([i.path for i in self.matching(attributes, [self.collection_at(path)])],))

    def Service_Unlock(self, path, objects):
        targets = [self.object_at(o) for o in objects]
        collections = []
        for target in targets:
            collection = target.collection if isinstance(target, Item) else target
            if collection.locked and collection not in collections:
                collections.append(collection)
        if not collections:
            return GLib.Variant("(aoo)", (list(objects), "/"))
        unlocked = [o for o, t in zip(objects, targets)
                    if not (t.collection if isinstance(t, Item) else t).locked]
        return GLib.Variant("(aoo)", (unlocked, self.unlock_prompt(objects, collections)))

    def Service_Lock(self, path, objects):
        for o in objects:
            target = self.object_at(o)
            (target.collection if isinstance(target, Item) else target).locked = True
        return GLib.Variant("(aoo)", (list(objects), "/"))

    def secret_of(self, item, session):
        if session not in self.sessions:
            raise Failure("org.freedesktop.Secret.Error.NoSession", "No such session")
        if item.collection.locked:
            raise Failure("org.freedesktop.Secret.Error.IsLocked", "The item is locked")
        return (session, b"", item.secret, item.content_type)

    def Service_GetSecrets(self, path, items, session):
        secrets = {}
        for item_path in items:
            item = self.items.get(item_path)
            if item is not None and not item.collection.locked:
                secrets[item_path] = self.secret_of(item, session)
        return GLib.Variant("(a{o(oayays)})", (secrets,))

    def Service_ReadAlias(self, path, name):
        return GLib.Variant("(o)", (self.aliases.get(name, "/"),))

    def Service_SetAlias(self, path, name, collection):
        if collection == "/":
            self.aliases.pop(name, None)
        else:
            self.aliases[name] = self.collection_at(collection).path
        return None

    def Collection_CreateItem(self, path, properties, secret, replace):
        collection = self.collection_at(path)
        if collection.locked:
            raise Failure("org.freedesktop.Secret.Error.IsLocked", "The collection is locked")
        session, _parameters, value, content_type = secret
        if session not in self.sessions:
            raise Failure("org.freedesktop.Secret.Error.NoSession", "No such session")
        attributes = dict(properties.get(ITEM_IFACE + ".Attributes", {}))
        label = properties.get(ITEM_IFACE + ".Label", "")
        existing = [i for i in collection.items if i.attributes == attributes] if replace else []
        if existing:
            item = existing[0]
            item.label, item.secret, item.content_type = label, bytes(value), content_type
        else:
            item = Item(self.next_path(collection.path + "/i"), collection, label, attributes, bytes(value),
                        content_type)
            collection.items.append(item)
            self.items[item.path] = item
            self.register(item.path, ITEM_IFACE)
        return GLib.Variant("(oo)", (item.path, "/"))

    def Collection_Delete(self, path):
        raise Failure("org.freedesktop.DBus.Error.NotSupported", "Keyrings are not deleted in tests")

    def Item_Delete(self, path):
        item = self.items.get(path)
        if item is None:
            raise no_such_object(path)
        if item.collection.locked:
            raise Failure("org.freedesktop.Secret.Error.IsLocked", "The item is locked")
        item.collection.items.remove(item)
        del self.items[path]
        self.unregister(path)
        return GLib.Variant("(o)", ("/",))

    def Item_GetSecret(self, path, session):
        item = self.items.get(path)
        if item is None:
            raise no_such_object(path)
        return GLib.Variant("((oayays))", (self.secret_of(item, session),))

    def Item_SetSecret(self, path, secret):
        item = self.items.get(path)
        if item is None:
            raise no_such_object(path)
        if item.collection.locked:
            raise Failure("org.freedesktop.Secret.Error.IsLocked", "The item is locked")
        item.secret, item.content_type = bytes(secret[2]), secret[3]
        return None

    def Prompt_Prompt(self, path, window_id):
        prompt = self.prompts.get(path)
        if prompt is None:
            raise no_such_object(path)
        self.show_prompt(prompt)
        return None

    def Prompt_Dismiss(self, path):
        prompt = self.prompts.get(path)
        if prompt is None:
            raise no_such_object(path)
        self.finish_prompt(prompt, True)
        return None

    # --- the test's controls ----------------------------------------------------------------------

    def TestSecretService_Prompts(self, path):
        return GLib.Variant("(u)", (self.shown,))

    def TestSecretService_Waiting(self, path):
        return GLib.Variant("(u)", (len(self.waiting),))

    def TestSecretService_Answer(self, path, dismissed):
        if not self.waiting:
            raise Failure("org.freedesktop.DBus.Error.Failed", "No prompt is waiting")
        self.finish_prompt(self.waiting[0], dismissed)
        return None

    def TestSecretService_SetPrompts(self, path, mode):
        if mode not in ("complete", "dismiss", "hold"):
            raise Failure("org.freedesktop.DBus.Error.InvalidArgs", "complete, dismiss or hold")
        self.prompt_mode = mode
        return None

    def TestSecretService_Lock(self, path):
        for collection in self.collections.values():
            collection.locked = True
        return None

    def TestSecretService_Reset(self, path, keyring, prompts):
        if keyring not in ("none", "locked", "unlocked"):
            raise Failure("org.freedesktop.DBus.Error.InvalidArgs", "none, locked or unlocked")
        self.TestSecretService_SetPrompts(path, prompts)
        self.reset(keyring)
        return None

    def TestSecretService_Keys(self, path):
        return GLib.Variant("(as)", (sorted(i.attributes.get("user", "") for i in self.items.values()),))


def main():
    parser = argparse.ArgumentParser(description="A scripted Secret Service for tests.")
    parser.add_argument("--keyring", choices=("none", "locked", "unlocked"), default="unlocked")
    parser.add_argument("--prompts", choices=("complete", "dismiss", "hold"), default="complete")
    options = parser.parse_args()

    loop = GLib.MainLoop()
    connection = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    SecretService(connection, options.keyring, options.prompts)

    def acquired(*_):
        print("ready", flush=True)

    def lost(*_):
        print("could not own org.freedesktop.secrets on this bus", file=sys.stderr, flush=True)
        loop.quit()

    Gio.bus_own_name_on_connection(connection, "org.freedesktop.secrets", Gio.BusNameOwnerFlags.DO_NOT_QUEUE,
                                   acquired, lost)
    loop.run()
    return 1  # only a lost name ends the loop


if __name__ == "__main__":
    sys.exit(main())
