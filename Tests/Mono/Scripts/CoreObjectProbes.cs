using System;
using System.Collections;
using System.Globalization;
using KorvaEngine;

namespace KorvaTests
{
    // A script that answers messages and coroutine starts into the trace.
    public class CoreProbe : MonoBehaviour
    {
        void Awake() { Trace.Add("awake:" + name); }
        void Hit(object value) { Trace.Add("hit:" + gameObject.name + ":" + (value == null ? "none" : value.ToString())); }
        void Ping() { Trace.Add("ping:" + gameObject.name); }
        IEnumerator Routine()
        {
            Trace.Add("routine:" + gameObject.name);
            yield return null;
            Trace.Add("routine resumed");
        }
        IEnumerator RoutineWith(int value)
        {
            Trace.Add("routine with:" + value);
            yield return null;
        }
        IEnumerator FinishesAtOnce()
        {
            Trace.Add("finishes");
            yield break;
        }
        void Plain() { Trace.Add("plain"); }
        public IEnumerator Steps()
        {
            Trace.Add("steps");
            yield return null;
        }
    }

    public class OtherProbe : MonoBehaviour
    {
    }

    // Runs one named case of engine-object use on a hierarchy the test made:
    //   "Root" (children "Child" with a child "Grand", and "Sleeper", which
    //   is inactive), each with only its Transform,
    // and answers its observations; a raised exception is answered as its
    // type name (with the message for engine and argument exceptions).
    public static class CoreObjectProbes
    {
        static string Raised(Action action)
        {
            try
            {
                action();
                return "none";
            }
            catch (KorvaException e)
            {
                return "KorvaException:" + e.Message;
            }
            catch (ArgumentException e)
            {
                return "ArgumentException:" + e.Message;
            }
            catch (Exception e)
            {
                return e.GetType().Name;
            }
        }

        static string J(params object[] parts)
        {
            string[] texts = new string[parts.Length];
            for (int i = 0; i < parts.Length; i++)
                texts[i] = parts[i] == null ? "null" : Convert.ToString(parts[i], CultureInfo.InvariantCulture);
            return string.Join(" ", texts);
        }

        static string Names(Array components)
        {
            string text = components.GetType().GetElementType().Name + "[";
            for (int i = 0; i < components.Length; i++)
            {
                Component c = (Component)components.GetValue(i);
                text += (i > 0 ? "," : "") + c.gameObject.name + "." + c.GetType().Name;
            }
            return text + "]";
        }

        static Component s_Detached;

        public static void KeepDetached(Component component)
        {
            s_Detached = component;
        }

        // Each use of a live component that is on no game object.
        public static string UseDetached()
        {
            Component c = s_Detached;
            return J(c.gameObject == null, Raised(() => c.GetComponent(typeof(Transform))),
                     Raised(() => c.GetComponent("Transform")), c.active, Raised(() => { string t = c.tag; }),
                     Raised(() => c.SendMessage("Ping")), Raised(() => { Light l = c.light; }),
                     Raised(() => c.GetComponents<Transform>()));
        }

        public static string Run(string name, GameObject root)
        {
            GameObject child = root.transform.GetChild(0).gameObject;
            GameObject grand = child.transform.GetChild(0).gameObject;
            GameObject sleeper = root.transform.GetChild(1).gameObject;
            switch (name)
            {
                case "null rule":
                {
                    CoreProbe unbound = new CoreProbe();
                    string made = J(unbound == null, (bool)unbound, unbound.GetInstanceID());
                    GameObject doomed = new GameObject("Doomed");
                    int id = doomed.GetInstanceID();
                    bool liveEqualsString = doomed.Equals("text");
                    KorvaEngine.Object.DestroyImmediate(doomed);
                    string dead = J(doomed == null, (object)doomed != null, (bool)doomed, doomed.Equals("text"),
                                    liveEqualsString, doomed.GetHashCode() == id, Raised(() => { string n = doomed.name; }),
                                    doomed.ToString());
                    string quiet = J(Raised(() => KorvaEngine.Object.Destroy(null)), Raised(() => KorvaEngine.Object.DestroyImmediate(doomed)),
                                     Raised(() => KorvaEngine.Object.DestroyObject(null)));
                    return made + " | " + dead + " | " + quiet;
                }
                case "names and text":
                {
                    string before = J(root.name, root.transform.ToString(), root.ToString(), root.hideFlags);
                    root.name = "Renamed";
                    root.hideFlags = HideFlags.NotEditable;
                    return before + " | " + J(root.name, root.transform.name, root.hideFlags);
                }
                case "creation":
                {
                    GameObject plain = new GameObject();
                    string unnamed = J(plain.name, plain.transform != null, plain.activeSelf);
                    GameObject made = new GameObject("Made", typeof(OtherProbe), typeof(CoreProbe));
                    string withTypes = Names(made.GetComponents(typeof(Component)));
                    string nullArray = Raised(() => new GameObject("Left", null));
                    GameObject left = GameObject.Find("Left");
                    nullArray += " " + (left != null);
                    GameObject cube = GameObject.CreatePrimitive(PrimitiveType.Cube);
                    string primitive = J(GameObject.CreatePrimitive((PrimitiveType)6) == null,
                                         GameObject.CreatePrimitive((PrimitiveType)(-1)) == null, cube.name);
                    KorvaEngine.Object.DestroyImmediate(cube);
                    KorvaEngine.Object.DestroyImmediate(plain);
                    KorvaEngine.Object.DestroyImmediate(made);
                    if (left != null)
                        KorvaEngine.Object.DestroyImmediate(left);
                    return J(unnamed, "|", withTypes, "|", nullArray, "|", primitive);
                }
                case "get component":
                {
                    CoreProbe probe = grand.AddComponent<CoreProbe>();
                    string own = J(grand.GetComponent<CoreProbe>() == probe, grand.GetComponent(typeof(MonoBehaviour)) == probe,
                                   grand.GetComponent("CoreProbe") == probe, grand.GetComponent("MonoBehaviour") == probe,
                                   grand.GetComponent("Transform") == grand.transform, grand.GetComponent<OtherProbe>() == null,
                                   grand.GetComponent("Nothing") == null,
                                   Raised(() => grand.GetComponent((Type)null)));
                    string children = J(root.GetComponentInChildren<CoreProbe>() == probe,
                                        root.GetComponentInChildren(typeof(Transform)) == root.transform,
                                        probe.GetComponentInChildren<Transform>() == grand.transform,
                                        probe.GetComponent<Transform>() == grand.transform,
                                        Raised(() => probe.GetComponentInChildren<Light>()));
                    sleeper.AddComponent<CoreProbe>();
                    string lists = J(Names(root.GetComponentsInChildren(typeof(CoreProbe))),
                                     Names(root.GetComponentsInChildren<CoreProbe>(true)),
                                     Names(probe.GetComponents<Transform>()), Names(probe.GetComponents(typeof(Transform))),
                                     Names(root.GetComponents<Transform>()), Names(root.GetComponents(typeof(Transform))));
                    root.SetActive(false);
                    string inactive = J(root.GetComponentInChildren<CoreProbe>() == null,
                                        root.GetComponentsInChildren(typeof(Transform)).Length,
                                        root.GetComponentsInChildren<Transform>(true).Length,
                                        root.GetComponent<Transform>() != null);
                    return own + " | " + children + " | " + lists + " | " + inactive;
                }
                case "add component":
                {
                    Trace.Take();
                    Component byName = child.AddComponent("CoreProbe");
                    Component light = child.AddComponent(typeof(Light));
                    OtherProbe other = child.AddComponent<OtherProbe>();
                    string added = J(byName is CoreProbe, light is Light, other != null, child.light == light,
                                     other.light == light, child.camera == null, other.rigidbody == null,
                                     child.transform == other.transform, Trace.Take());
                    string refused = J(child.AddComponent("Transform") == null, child.AddComponent("NoSuchClass") == null,
                                       child.AddComponent(typeof(string)) == null, Raised(() => child.AddComponent((Type)null)));
                    return added + " | " + refused;
                }
                case "messages":
                {
                    child.AddComponent<CoreProbe>();
                    grand.AddComponent<CoreProbe>();
                    sleeper.AddComponent<CoreProbe>();
                    CoreProbe disabled = root.AddComponent<CoreProbe>();
                    disabled.enabled = false;
                    Trace.Take();
                    child.SendMessage("Hit", 7);
                    child.SendMessage("Hit");
                    child.SendMessage("Hit", SendMessageOptions.DontRequireReceiver);
                    child.SendMessage("Nobody", 1, SendMessageOptions.RequireReceiver);
                    string send = Trace.Take();
                    root.BroadcastMessage("Ping");
                    string broadcast = Trace.Take();
                    grand.GetComponent<CoreProbe>().SendMessageUpwards("Hit", "up");
                    string upwards = Trace.Take();
                    sleeper.SendMessage("Ping");
                    string asleep = Trace.Take();
                    child.SendMessage("Routine");
                    string routine = Trace.Take();
                    disabled.BroadcastMessage("Ping", SendMessageOptions.DontRequireReceiver);
                    return J(send, "|", broadcast, "|", upwards, "|", asleep == "", "|", routine, "|", Trace.Take());
                }
                case "tags":
                {
                    string before = J(child.tag, child.CompareTag("Untagged"));
                    child.tag = "Respawn";
                    Transform t = child.transform;
                    string after = J(child.tag, t.tag, t.CompareTag("Respawn"), child.CompareTag("Finish"),
                                     GameObject.FindGameObjectWithTag("Respawn") == child,
                                     GameObject.FindWithTag("Respawn") == child,
                                     GameObject.FindGameObjectsWithTag("Respawn").Length,
                                     GameObject.FindGameObjectsWithTag("Respawn").GetType().Name,
                                     GameObject.FindGameObjectsWithTag("Untagged").Length,
                                     GameObject.FindGameObjectWithTag("Finish") == null);
                    sleeper.tag = "Finish";
                    string hidden = J(GameObject.FindGameObjectWithTag("Finish") == null,
                                      GameObject.FindGameObjectsWithTag("Finish").Length);
                    t.tag = "Finish";
                    string errors = J(child.tag, Raised(() => child.CompareTag("Nope")), Raised(() => child.tag = "Nope"),
                                      Raised(() => t.tag = "Nope"), Raised(() => GameObject.FindGameObjectWithTag("Nope")),
                                      Raised(() => GameObject.FindGameObjectsWithTag("Nope")), child.tag);
                    return before + " | " + after + " | " + hidden + " | " + errors;
                }
                case "activation":
                {
                    string start = J(sleeper.activeSelf, sleeper.activeInHierarchy, sleeper.active, child.active,
                                     child.transform.active);
                    root.SetActive(false);
                    string off = J(root.activeSelf, child.activeSelf, child.activeInHierarchy, child.active,
                                   child.transform.active);
                    root.active = true;
                    child.transform.active = false;
                    string componentOff = J(child.activeSelf, grand.activeInHierarchy);
                    root.SetActiveRecursively(true);
                    string recursive = J(child.activeSelf, sleeper.activeSelf, grand.activeInHierarchy);
                    return start + " | " + off + " | " + componentOff + " | " + recursive;
                }
                case "layer and static":
                {
                    root.layer = 5;
                    root.layer = 32;
                    root.layer = -1;
                    int kept = root.layer;
                    root.isStatic = true;
                    root.PlayAnimation(null);
                    root.StopAnimation();
                    return J(kept, root.isStatic, root.isStaticBatchable);
                }
                case "odd types":
                {
                    // Types that are no components find nothing and raise
                    // nothing; the engine's base classes match every component.
                    string none = J(grand.GetComponent(typeof(string)) == null, grand.GetComponent(typeof(GameObject)) == null,
                                    Names(grand.GetComponents(typeof(string))), Names(root.GetComponentsInChildren(typeof(int))),
                                    Raised(() => root.GetComponentInChildren(typeof(string))));
                    string bases = J(grand.GetComponent(typeof(KorvaEngine.Object)) == grand.transform,
                                     grand.GetComponent(typeof(Component)) == grand.transform,
                                     Names(grand.GetComponents(typeof(Component))));
                    string nulls = J(Raised(() => root.GetComponentInChildren(null)), Raised(() => grand.GetComponent((Type)null)),
                                     Raised(() => grand.transform.GetComponent((Type)null)));
                    return none + " | " + bases + " | " + nulls;
                }
                case "find":
                {
                    return J(GameObject.Find("Root/Child/Grand") == grand, GameObject.Find("/Root/Child") == child,
                             GameObject.Find("Child/Grand") == grand, GameObject.Find("/Child") == null,
                             GameObject.Find("Root/Sleeper") == null, GameObject.Find("") == null,
                             GameObject.Find("Root/Nothing") == null);
                }
                case "instantiate":
                {
                    Trace.Take();
                    child.AddComponent<CoreProbe>();
                    Trace.Take();
                    GameObject copy = (GameObject)KorvaEngine.Object.Instantiate(child);
                    string plain = J(copy.name, copy != child, copy.transform.GetChild(0).name,
                                     copy.GetComponent<CoreProbe>() != null, Trace.Take());
                    Vector3 at = new Vector3(1f, 2f, 3f);
                    Transform placed = (Transform)KorvaEngine.Object.Instantiate(grand.transform, at, Quaternion.Euler(0f, 90f, 0f));
                    string moved = J(placed.name, placed.position == at,
                                     Quaternion.Angle(placed.rotation, Quaternion.Euler(0f, 90f, 0f)) < 0.01f);
                    GameObject gone = new GameObject("Gone");
                    KorvaEngine.Object.DestroyImmediate(gone);
                    string errors = J(Raised(() => KorvaEngine.Object.Instantiate(null)), Raised(() => KorvaEngine.Object.Instantiate(null, at, Quaternion.identity)),
                                      Raised(() => KorvaEngine.Object.Instantiate(gone)), Raised(() => KorvaEngine.Object.Instantiate(gone, at, Quaternion.identity)));
                    KorvaEngine.Object.DestroyImmediate(copy);
                    KorvaEngine.Object.DestroyImmediate(placed.gameObject);
                    return plain + " | " + moved + " | " + errors;
                }
                case "find objects":
                {
                    string none = J(KorvaEngine.Object.FindObjectOfType(typeof(OtherProbe)) == null, KorvaEngine.Object.FindObjectOfType<OtherProbe>() == null,
                                    KorvaEngine.Object.FindObjectsOfType(typeof(OtherProbe)).Length);
                    OtherProbe a = child.AddComponent<OtherProbe>();
                    sleeper.AddComponent<OtherProbe>();
                    string found = J(KorvaEngine.Object.FindObjectOfType<OtherProbe>() == a, KorvaEngine.Object.FindObjectsOfType(typeof(OtherProbe)).Length,
                                     KorvaEngine.Object.FindObjectsOfType(typeof(OtherProbe)).GetType().Name,
                                     KorvaEngine.Object.FindSceneObjectsOfType(typeof(OtherProbe)).Length,
                                     KorvaEngine.Object.FindObjectsOfTypeIncludingAssets(typeof(OtherProbe)).Length);
                    string errors = J(Raised(() => KorvaEngine.Object.FindObjectOfType(typeof(string))), KorvaEngine.Object.FindObjectsOfType(null) == null);
                    return none + " | " + found + " | " + errors;
                }
                case "coroutines":
                {
                    CoreProbe probe = child.AddComponent<CoreProbe>();
                    Trace.Take();
                    Coroutine byName = probe.StartCoroutine("Routine");
                    Coroutine withValue = probe.StartCoroutine("RoutineWith", 5);
                    Coroutine finished = probe.StartCoroutine("FinishesAtOnce");
                    Coroutine plain = probe.StartCoroutine("Plain");
                    Coroutine byEnumerator = probe.StartCoroutine(probe.Steps());
                    Coroutine auto = probe.StartCoroutine_Auto(probe.Steps());
                    string started = J(byName != null, withValue != null, finished == null, plain == null,
                                       byEnumerator != null, auto != null, Trace.Take());
                    string errors = J(Raised(() => probe.StartCoroutine((IEnumerator)null)),
                                      Raised(() => probe.StartCoroutine((string)null)),
                                      probe.StartCoroutine("Missing") == null);
                    CoreProbe sleeping = sleeper.AddComponent<CoreProbe>();
                    string asleep = J(sleeping.StartCoroutine("Routine") == null,
                                      sleeping.StartCoroutine(sleeping.Steps()) == null, Trace.Take());
                    CoreProbe unbound = new CoreProbe();
                    string unboundStart = Raised(() => unbound.StartCoroutine("Routine"));
                    probe.StopAllCoroutines();
                    return started + " | " + errors + " | " + asleep + " | " + unboundStart;
                }
                case "undefined tag":
                    return J(Raised(() => { string t = root.tag; }), Raised(() => { string t = root.transform.tag; }),
                             root.CompareTag("Untagged"));
                case "behaviours":
                {
                    CoreProbe probe = child.AddComponent<CoreProbe>();
                    string start = J(probe.enabled, probe.useGUILayout);
                    probe.enabled = false;
                    probe.useGUILayout = false;
                    string changed = J(probe.enabled, probe.useGUILayout);
                    MonoBehaviour.print(null);
                    MonoBehaviour.print("printed line");
                    CoreProbe unbound = new CoreProbe();
                    return start + " | " + changed + " | " + Raised(() => { bool e = unbound.enabled; });
                }
            }
            return "unknown case " + name;
        }
    }
}
