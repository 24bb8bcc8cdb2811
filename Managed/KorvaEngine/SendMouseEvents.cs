namespace KorvaEngine
{
    // Turns the pointer and the first mouse button into messages to the game
    // objects under it, in two channels that keep their own state: 0 for the
    // screen-space GUI elements (through each camera's GUI layer), 1 for the
    // scene objects (a 3D ray query, then a 2D one). The player loop calls
    // DoSendMouseEvents once a frame, between the GUI's input and the
    // scripts' update.
    internal static class SendMouseEvents
    {
        private const int kGUIChannel = 0;
        private const int kSceneChannel = 1;
        private const int kIgnoreRaycastLayerBit = 1 << 2;

        internal const string kPointerEntered = "OnPointerEntered";
        internal const string kPointerHover = "OnPointerHover";
        internal const string kPointerLeft = "OnPointerLeft";
        internal const string kPointerPressed = "OnPointerPressed";
        internal const string kPointerDragged = "OnPointerDragged";
        internal const string kPointerReleased = "OnPointerReleased";
        internal const string kPointerClicked = "OnPointerClicked";

        // A game object under the pointer and the camera it was found through.
        private struct MouseHitRecord
        {
            internal GameObject targetObject;
            internal Camera hitCamera;

            // Both halves still live.
            public bool IsSet()
            {
                return targetObject != null && hitCamera != null;
            }

            public bool SameAs(MouseHitRecord other)
            {
                return targetObject == other.targetObject && hitCamera == other.hitCamera;
            }

            public void SendMessage(string name)
            {
                targetObject.SendMessage(name, null, SendMessageOptions.DontRequireReceiver);
            }
        }

        private static readonly MouseHitRecord[] m_LastHit;
        private static readonly MouseHitRecord[] m_MouseDownHit;
        private static readonly MouseHitRecord[] m_CurrentHit;
        private static readonly RaycastHit2D[] m_RaycastHits2D;
        // The frame's cameras, kept from frame to frame (grown when there are
        // more): the lists allCameras makes anew would be a new array a frame.
        private static Camera[] m_Cameras;

        static SendMouseEvents()
        {
            m_LastHit = new MouseHitRecord[2];
            m_MouseDownHit = new MouseHitRecord[2];
            m_CurrentHit = new MouseHitRecord[2];
            m_RaycastHits2D = new RaycastHit2D[1];
            m_Cameras = new Camera[4];
        }

        // The cameras in allCameras's order, in the kept array (the engine
        // sets the rest of it to null); their count.
        private static int CollectCameras()
        {
            int count = Camera.INTERNAL_GetAllCameras(m_Cameras);
            if (count > m_Cameras.Length)
            {
                m_Cameras = new Camera[count];
                count = Camera.INTERNAL_GetAllCameras(m_Cameras);
            }
            return System.Math.Min(count, m_Cameras.Length);
        }

        private static void DoSendMouseEvents(int mouseUsed, int skipRTCameras)
        {
            MouseHitRecord[] currentHit = m_CurrentHit;
            currentHit[kGUIChannel] = new MouseHitRecord();
            currentHit[kSceneChannel] = new MouseHitRecord();
            Vector3 mousePosition = Input.mousePosition;
            int cameraCount = CollectCameras();

            if (mouseUsed == 0)
            {
                for (int c = 0; c < cameraCount; ++c)
                {
                    Camera camera = m_Cameras[c];
                    if (skipRTCameras != 0 && camera.targetTexture != null)
                        continue;
                    if (!camera.pixelRect.Contains(mousePosition))
                        continue;

                    GUILayer layer = (GUILayer)camera.GetComponent(typeof(GUILayer));
                    if (layer != null)
                    {
                        GUIElement element = layer.HitTest(mousePosition);
                        if (element != null)
                        {
                            currentHit[kGUIChannel].targetObject = element.gameObject;
                            currentHit[kGUIChannel].hitCamera = camera;
                        }
                    }

                    if (camera.eventMask == 0)
                        continue;

                    if (camera.farClipPlane > 0f)
                    {
                        RaycastHit hit;
                        Ray ray = camera.ScreenPointToRay(mousePosition);
                        if (Physics.Raycast(ray, out hit, camera.farClipPlane, QueryMask(camera)))
                        {
                            Rigidbody body = hit.rigidbody;
                            currentHit[kSceneChannel].targetObject =
                                body != null ? body.gameObject : hit.collider.gameObject;
                            currentHit[kSceneChannel].hitCamera = camera;
                            continue;
                        }
                    }

                    if (camera.farClipPlane > 0f)
                    {
                        Ray ray = camera.ScreenPointToRay(mousePosition);
                        int count = Physics2D.GetRayIntersectionNonAlloc(ray, m_RaycastHits2D, camera.farClipPlane,
                                                                         QueryMask(camera));
                        if (count == 1)
                        {
                            Rigidbody2D body = m_RaycastHits2D[0].rigidbody;
                            currentHit[kSceneChannel].hitCamera = camera;
                            currentHit[kSceneChannel].targetObject =
                                body != null ? body.gameObject : m_RaycastHits2D[0].collider.gameObject;
                        }
                        continue;
                    }

                    // Nothing was queried: an opaque camera hides what the
                    // cameras before it found in the scene.
                    CameraClearFlags clear = camera.clearFlags;
                    if (clear == CameraClearFlags.Skybox || clear == CameraClearFlags.SolidColor)
                    {
                        currentHit[kSceneChannel].targetObject = null;
                        currentHit[kSceneChannel].hitCamera = null;
                    }
                }
            }

            for (int channel = 0; channel < 2; ++channel)
                SendEvents(channel, currentHit[channel]);
        }

        // The camera's culling and event masks together, never the layer
        // that ignores ray queries.
        private static int QueryMask(Camera camera)
        {
            return camera.cullingMask & camera.eventMask & ~kIgnoreRaycastLayerBit;
        }

        private static void SendEvents(int channel, MouseHitRecord hit)
        {
            bool down = Input.GetMouseButtonDown(0);
            bool held = Input.GetMouseButton(0);

            if (down)
            {
                if (hit.IsSet())
                {
                    m_MouseDownHit[channel] = hit;
                    m_MouseDownHit[channel].SendMessage(kPointerPressed);
                }
            }
            else if (!held)
            {
                if (m_MouseDownHit[channel].IsSet())
                {
                    if (hit.SameAs(m_MouseDownHit[channel]))
                        m_MouseDownHit[channel].SendMessage(kPointerClicked);
                    m_MouseDownHit[channel].SendMessage(kPointerReleased);
                    m_MouseDownHit[channel] = new MouseHitRecord();
                }
            }
            else if (m_MouseDownHit[channel].IsSet())
            {
                m_MouseDownHit[channel].SendMessage(kPointerDragged);
            }

            if (hit.SameAs(m_LastHit[channel]))
            {
                if (hit.IsSet())
                    hit.SendMessage(kPointerHover);
            }
            else
            {
                if (m_LastHit[channel].IsSet())
                    m_LastHit[channel].SendMessage(kPointerLeft);
                if (hit.IsSet())
                {
                    hit.SendMessage(kPointerEntered);
                    hit.SendMessage(kPointerHover);
                }
            }
            m_LastHit[channel] = hit;
        }
    }
}
