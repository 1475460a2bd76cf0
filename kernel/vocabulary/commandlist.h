// The program's command ids: the ids of menu items, toolbar buttons, key
// bindings and the help strings of the string tables. Each id is defined
// once here, as a macro (windres reads this list too: the menus and string
// tables use these names), and on the line after it TAVRO_COMMAND ties it to
// its dotted name (the name key maps, scripts and the command table use;
// nullptr where it has none). TAVRO_COMMAND_RANGE lists a block of ids by its
// FIRST and LAST names. Two windows that number their own commands alike
// share a number only where the entry says so.
//
// No include guard: kernel/vocabulary/commandids.h and commandnames.h include
// this list with their own TAVRO_COMMAND definitions; include one of those.

// ---- File
#define CMD_FILE_NEW                                     32129
TAVRO_COMMAND(CMD_FILE_NEW, L"File.New")
#define CMD_FILE_OPEN                                    32130
TAVRO_COMMAND(CMD_FILE_OPEN, L"File.Open")
#define CMD_FILE_CLOSE                                   32131
TAVRO_COMMAND(CMD_FILE_CLOSE, L"File.Close")
#define CMD_FILE_SAVE                                    32132
TAVRO_COMMAND(CMD_FILE_SAVE, L"File.Save")
#define CMD_FILE_SAVE_AS                                 32133
TAVRO_COMMAND(CMD_FILE_SAVE_AS, L"File.SaveAs")
#define CMD_FILE_RENDER_AS                               32134
TAVRO_COMMAND(CMD_FILE_RENDER_AS, L"File.RenderAs")
#define CMD_FILE_PRINT                                   32135  // print
TAVRO_COMMAND(CMD_FILE_PRINT, nullptr)
#define CMD_FILE_PRINT_PREVIEW                           32137  // print preview
TAVRO_COMMAND(CMD_FILE_PRINT_PREVIEW, nullptr)
#define CMD_FILE_SECOND_POPUP                            32138  // the first item of the second File popup
TAVRO_COMMAND(CMD_FILE_SECOND_POPUP, nullptr)
#define CMD_FILE_PROPERTIES                              32141
TAVRO_COMMAND(CMD_FILE_PROPERTIES, L"File.Properties")
#define CMD_FILE_EXIT                                    32142
TAVRO_COMMAND(CMD_FILE_EXIT, L"File.Exit")
#define CMD_FILE_ADD_TO_PROJECT_MEDIA                    32143  // add to the project media list
TAVRO_COMMAND(CMD_FILE_ADD_TO_PROJECT_MEDIA, nullptr)
// The recent files 1 to 10:
#define CMD_FILE_RECENT_FIRST                            32145
#define CMD_FILE_RECENT_LAST                             32154
TAVRO_COMMAND_RANGE(CMD_FILE_RECENT_FIRST, CMD_FILE_RECENT_LAST, nullptr)
#define CMD_FILE_NEW_QUICK                               32155
TAVRO_COMMAND(CMD_FILE_NEW_QUICK, L"File.New.Quick")
#define CMD_FILE_PUBLISH                                 32156
TAVRO_COMMAND(CMD_FILE_PUBLISH, L"File.Publish")
#define CMD_FILE_PUBLISH_SETUP                           32157
TAVRO_COMMAND(CMD_FILE_PUBLISH_SETUP, L"File.PublishSetup")
#define CMD_FILE_PROJECT_AUDIO_PROPERTIES                32158  // the project properties opened at their audio page
TAVRO_COMMAND(CMD_FILE_PROJECT_AUDIO_PROPERTIES, nullptr)
#define CMD_FILE_CAPTURE_VIDEO                           32186
TAVRO_COMMAND(CMD_FILE_CAPTURE_VIDEO, L"File.CaptureVideo")
#define CMD_FILE_EXTRACT_AUDIO_FROM_CD                   32619
TAVRO_COMMAND(CMD_FILE_EXTRACT_AUDIO_FROM_CD, L"File.ExtractAudioFromCD")
#define CMD_FILE_MAKE_MOVIE                              32861  // make a movie
TAVRO_COMMAND(CMD_FILE_MAKE_MOVIE, nullptr)
#define CMD_FILE_GET_PHOTO                               32862
TAVRO_COMMAND(CMD_FILE_GET_PHOTO, L"File.GetPhoto")
#define CMD_FILE_IMPORT_MEDIA                            32863
TAVRO_COMMAND(CMD_FILE_IMPORT_MEDIA, L"File.ImportMedia")
#define CMD_FILE_IMPORT_AAF                              32864
TAVRO_COMMAND(CMD_FILE_IMPORT_AAF, L"File.ImportAAF")
#define CMD_FILE_IMPORT_BWF                              32865
TAVRO_COMMAND(CMD_FILE_IMPORT_BWF, L"File.ImportBWF")
#define CMD_FILE_IMPORT_CAMCORDER_DISC                   32868  // import from a camcorder disc
TAVRO_COMMAND(CMD_FILE_IMPORT_CAMCORDER_DISC, nullptr)
#define CMD_FILE_CREATE_CD                               32874  // create a CD
TAVRO_COMMAND(CMD_FILE_CREATE_CD, nullptr)
#define CMD_FILE_PUBLISH_WEB_PAGE                        32875  // publish as a web page
TAVRO_COMMAND(CMD_FILE_PUBLISH_WEB_PAGE, nullptr)
#define CMD_FILE_SEND_BY_EMAIL                           32876  // send by e-mail
TAVRO_COMMAND(CMD_FILE_SEND_BY_EMAIL, nullptr)
#define CMD_FILE_IMPORT_CLOSED_CAPTIONING                32947
TAVRO_COMMAND(CMD_FILE_IMPORT_CLOSED_CAPTIONING, L"File.ImportClosedCaptioning")
#define CMD_FILE_EXPORT_CLOSED_CAPTIONING                32945  // the project's captions to a caption file
TAVRO_COMMAND(CMD_FILE_EXPORT_CLOSED_CAPTIONING, nullptr)
#define CMD_TOOLS_CONVERT_CAPTION_FILE                   32946  // a caption file to another caption form
TAVRO_COMMAND(CMD_TOOLS_CONVERT_CAPTION_FILE, nullptr)
#define CMD_FILE_CHECK_ASSOCIATIONS                      33240  // check the project file associations
TAVRO_COMMAND(CMD_FILE_CHECK_ASSOCIATIONS, nullptr)
#define CMD_FILE_UPLOAD                                  33241  // upload the project to a video-sharing site
TAVRO_COMMAND(CMD_FILE_UPLOAD, nullptr)
#define CMD_FILE_CREATE_SLIDE_SHOW                       33272  // create a slide show
TAVRO_COMMAND(CMD_FILE_CREATE_SLIDE_SHOW, nullptr)
#define CMD_FILE_GET_MEDIA_FROM_WEB                      40047
TAVRO_COMMAND(CMD_FILE_GET_MEDIA_FROM_WEB, L"File.GetMediaFromWeb")

// ---- Edit
#define CMD_EDIT_GROUP_COPY_ALL                          16462
TAVRO_COMMAND(CMD_EDIT_GROUP_COPY_ALL, L"Edit.Group.CopyAll")
#define CMD_EDIT_OPEN_IN_IMAGE_EDITOR                    32066  // open the event's image in the image editor
TAVRO_COMMAND(CMD_EDIT_OPEN_IN_IMAGE_EDITOR, nullptr)
#define CMD_EDIT_UNDO                                    32159
TAVRO_COMMAND(CMD_EDIT_UNDO, L"Edit.Undo")
#define CMD_EDIT_REDO                                    32160
TAVRO_COMMAND(CMD_EDIT_REDO, L"Edit.Redo")
#define CMD_EDIT_REPEAT                                  32161  // repeat
TAVRO_COMMAND(CMD_EDIT_REPEAT, nullptr)
#define CMD_EDIT_CUT                                     32162
TAVRO_COMMAND(CMD_EDIT_CUT, L"Edit.Cut")
#define CMD_EDIT_COPY                                    32163
TAVRO_COMMAND(CMD_EDIT_COPY, L"Edit.Copy")
#define CMD_EDIT_PASTE                                   32164
TAVRO_COMMAND(CMD_EDIT_PASTE, L"Edit.Paste")
#define CMD_EDIT_TRIM                                    32165
TAVRO_COMMAND(CMD_EDIT_TRIM, L"Edit.Trim")
#define CMD_EDIT_DELETE                                  32166
TAVRO_COMMAND(CMD_EDIT_DELETE, L"Edit.Delete")
#define CMD_EDIT_SELECT_ALL                              32167
TAVRO_COMMAND(CMD_EDIT_SELECT_ALL, L"Edit.Select.All")
#define CMD_EDIT_SELECT_NONE                             32168
TAVRO_COMMAND(CMD_EDIT_SELECT_NONE, L"Edit.Select.None")
#define CMD_EDIT_PASTE_REPEAT                            32172
TAVRO_COMMAND(CMD_EDIT_PASTE_REPEAT, L"Edit.PasteRepeat")
#define CMD_EDIT_LOCK_EVENTS                             32173  // lock the selected events
TAVRO_COMMAND(CMD_EDIT_LOCK_EVENTS, nullptr)
#define CMD_EDIT_MIX                                     32175  // mix
TAVRO_COMMAND(CMD_EDIT_MIX, nullptr)
#define CMD_EDIT_TOOL_NORMAL                             32178
TAVRO_COMMAND(CMD_EDIT_TOOL_NORMAL, L"Edit.Tool.Normal")
// The editing tools: normal, envelope, selection, zoom:
#define CMD_EDIT_TOOL_FIRST                              CMD_EDIT_TOOL_NORMAL
#define CMD_EDIT_TOOL_LAST                               CMD_EDIT_TOOL_ZOOM
TAVRO_COMMAND_RANGE(CMD_EDIT_TOOL_FIRST, CMD_EDIT_TOOL_LAST, nullptr)
#define CMD_EDIT_TOOL_ENVELOPE                           32179
TAVRO_COMMAND(CMD_EDIT_TOOL_ENVELOPE, L"Edit.Tool.Envelope")
#define CMD_EDIT_TOOL_SELECTION                          32180
TAVRO_COMMAND(CMD_EDIT_TOOL_SELECTION, L"Edit.Tool.Selection")
#define CMD_EDIT_TOOL_ZOOM                               32181
TAVRO_COMMAND(CMD_EDIT_TOOL_ZOOM, L"Edit.Tool.Zoom")
#define CMD_EDIT_DELETE_SELECTED_TRACKS                  32182  // delete the selected tracks
TAVRO_COMMAND(CMD_EDIT_DELETE_SELECTED_TRACKS, nullptr)
#define CMD_EDIT_SPLIT_AT_CURSOR                         32183  // the event menu's split
TAVRO_COMMAND(CMD_EDIT_SPLIT_AT_CURSOR, nullptr)
#define CMD_EDIT_PASTE_EVENT_ATTRIBUTES                  32187
TAVRO_COMMAND(CMD_EDIT_PASTE_EVENT_ATTRIBUTES, L"Edit.PasteEventAttributes")
#define CMD_EDIT_SELECT_EVENTS_TO_END                    32188  // the event area's select to the end
TAVRO_COMMAND(CMD_EDIT_SELECT_EVENTS_TO_END, nullptr)
#define CMD_EDIT_RIPPLE_OFF                              32189  // post-edit ripple off (the ripple button's drop-down)
TAVRO_COMMAND(CMD_EDIT_RIPPLE_OFF, nullptr)
#define CMD_EDIT_RIPPLE_ALL                              32190
TAVRO_COMMAND(CMD_EDIT_RIPPLE_ALL, L"Edit.Ripple.All")
// Post-edit ripple modes:
#define CMD_EDIT_RIPPLE_FIRST                            CMD_EDIT_RIPPLE_ALL
#define CMD_EDIT_RIPPLE_LAST                             CMD_EDIT_RIPPLE_AFFECTED_TRACKS
TAVRO_COMMAND_RANGE(CMD_EDIT_RIPPLE_FIRST, CMD_EDIT_RIPPLE_LAST, nullptr)
#define CMD_EDIT_RIPPLE_ALL_AFFECTED                     32191
TAVRO_COMMAND(CMD_EDIT_RIPPLE_ALL_AFFECTED, L"Edit.Ripple.AllAffected")
#define CMD_EDIT_RIPPLE_AFFECTED_TRACKS                  32192
TAVRO_COMMAND(CMD_EDIT_RIPPLE_AFFECTED_TRACKS, L"Edit.Ripple.AffectedTracks")
#define CMD_EDIT_UNDO_ALL                                32193
TAVRO_COMMAND(CMD_EDIT_UNDO_ALL, L"Edit.UndoAll")
#define CMD_EDIT_CLEAR_EDIT_HISTORY                      32194
TAVRO_COMMAND(CMD_EDIT_CLEAR_EDIT_HISTORY, L"Edit.ClearEditHistory")
#define CMD_EDIT_PASTE_INSERT                            32195
TAVRO_COMMAND(CMD_EDIT_PASTE_INSERT, L"Edit.PasteInsert")
#define CMD_EDIT_TOOL_NEXT                               32197
TAVRO_COMMAND(CMD_EDIT_TOOL_NEXT, L"Edit.Tool.Next")
#define CMD_EDIT_TOOL_PREV                               32198
TAVRO_COMMAND(CMD_EDIT_TOOL_PREV, L"Edit.Tool.Prev")
#define CMD_EDIT_SELECT_EVENT_TO_END                     32318  // select the event to its end
TAVRO_COMMAND(CMD_EDIT_SELECT_EVENT_TO_END, nullptr)
#define CMD_EDIT_EVENT_NORMALIZE                         32319
TAVRO_COMMAND(CMD_EDIT_EVENT_NORMALIZE, L"Edit.Event.Normalize")
#define CMD_EDIT_EVENT_SWITCH_UNNAMED                    32320  // an event switch without a name
TAVRO_COMMAND(CMD_EDIT_EVENT_SWITCH_UNNAMED, nullptr)
#define CMD_EDIT_GROUP_SELECT_ALL                        32321
TAVRO_COMMAND(CMD_EDIT_GROUP_SELECT_ALL, L"Edit.Group.SelectAll")
#define CMD_EDIT_GROUP_CREATE_NEW                        32322
TAVRO_COMMAND(CMD_EDIT_GROUP_CREATE_NEW, L"Edit.Group.CreateNew")
#define CMD_EDIT_GROUP_REMOVE_FROM                       32323
TAVRO_COMMAND(CMD_EDIT_GROUP_REMOVE_FROM, L"Edit.Group.RemoveFrom")
#define CMD_EDIT_GROUP_CLEAR                             32324
TAVRO_COMMAND(CMD_EDIT_GROUP_CLEAR, L"Edit.Group.Clear")
#define CMD_EDIT_TAKE_DELETE_ACTIVE                      32327
TAVRO_COMMAND(CMD_EDIT_TAKE_DELETE_ACTIVE, L"Edit.Take.DeleteActive")
#define CMD_EDIT_EVENT_LOOP                              32328
TAVRO_COMMAND(CMD_EDIT_EVENT_LOOP, L"Edit.Event.Loop")
#define CMD_EDIT_EVENT_INVERT_PHASE                      32331
TAVRO_COMMAND(CMD_EDIT_EVENT_INVERT_PHASE, L"Edit.Event.InvertPhase")
#define CMD_EDIT_SELECT_EVENT_START                      32337
TAVRO_COMMAND(CMD_EDIT_SELECT_EVENT_START, L"Edit.Select.EventStart")
// Select to the event's start or end, lock position:
#define CMD_EDIT_SELECT_EVENT_EDGE_FIRST                 CMD_EDIT_SELECT_EVENT_START
#define CMD_EDIT_SELECT_EVENT_EDGE_LAST                  CMD_EDIT_EVENT_LOCK_POSITION
TAVRO_COMMAND_RANGE(CMD_EDIT_SELECT_EVENT_EDGE_FIRST, CMD_EDIT_SELECT_EVENT_EDGE_LAST, nullptr)
#define CMD_EDIT_SELECT_EVENT_END                        32338
TAVRO_COMMAND(CMD_EDIT_SELECT_EVENT_END, L"Edit.Select.EventEnd")
#define CMD_EDIT_EVENT_LOCK_POSITION                     32339  // lock the events' position only
TAVRO_COMMAND(CMD_EDIT_EVENT_LOCK_POSITION, nullptr)
#define CMD_EDIT_EVENT_MUTE                              32346
TAVRO_COMMAND(CMD_EDIT_EVENT_MUTE, L"Edit.Event.Mute")
#define CMD_EDIT_EVENT_SWITCH_4                          32348  // event switch 0x4
TAVRO_COMMAND(CMD_EDIT_EVENT_SWITCH_4, nullptr)
#define CMD_EDIT_EVENT_LOCK                              32349
TAVRO_COMMAND(CMD_EDIT_EVENT_LOCK, L"Edit.Event.Lock")
#define CMD_EDIT_EVENT_SWITCH_20                         32351  // event switch 0x20
TAVRO_COMMAND(CMD_EDIT_EVENT_SWITCH_20, nullptr)
#define CMD_EDIT_SPLIT                                   32357
TAVRO_COMMAND(CMD_EDIT_SPLIT, L"Edit.Split")
#define CMD_EDIT_TRIM_ALTERNATIVE                        32358  // trim, the event menu's second item
TAVRO_COMMAND(CMD_EDIT_TRIM_ALTERNATIVE, nullptr)
#define CMD_EDIT_TAKE_RENAME_ACTIVE                      32360
TAVRO_COMMAND(CMD_EDIT_TAKE_RENAME_ACTIVE, L"Edit.Take.RenameActive")
// The take commands:
#define CMD_EDIT_TAKE_FIRST                              CMD_EDIT_TAKE_RENAME_ACTIVE
#define CMD_EDIT_TAKE_LAST                               CMD_EDIT_TAKE_PREVIOUS_TAKE
TAVRO_COMMAND_RANGE(CMD_EDIT_TAKE_FIRST, CMD_EDIT_TAKE_LAST, nullptr)
#define CMD_EDIT_TAKE_DELETE                             32361
TAVRO_COMMAND(CMD_EDIT_TAKE_DELETE, L"Edit.Take.Delete")
#define CMD_EDIT_TAKE_CHOOSE_ACTIVE                      32362
TAVRO_COMMAND(CMD_EDIT_TAKE_CHOOSE_ACTIVE, L"Edit.Take.ChooseActive")
#define CMD_EDIT_TAKE_NEXT_TAKE                          32363
TAVRO_COMMAND(CMD_EDIT_TAKE_NEXT_TAKE, L"Edit.Take.NextTake")
#define CMD_EDIT_TAKE_PREVIOUS_TAKE                      32364
TAVRO_COMMAND(CMD_EDIT_TAKE_PREVIOUS_TAKE, L"Edit.Take.PreviousTake")
#define CMD_EDIT_EVENT_MAINTAIN_ASPECT_RATIO             32500
TAVRO_COMMAND(CMD_EDIT_EVENT_MAINTAIN_ASPECT_RATIO, L"Edit.Event.MaintainAspectRatio")
// The video event's aspect and resample modes:
#define CMD_EDIT_EVENT_RESAMPLE_FIRST                    CMD_EDIT_EVENT_MAINTAIN_ASPECT_RATIO
#define CMD_EDIT_EVENT_RESAMPLE_LAST                     CMD_EDIT_EVENT_DISABLE_RESAMPLE
TAVRO_COMMAND_RANGE(CMD_EDIT_EVENT_RESAMPLE_FIRST, CMD_EDIT_EVENT_RESAMPLE_LAST, nullptr)
#define CMD_EDIT_EVENT_SMART_RESAMPLE                    32501
TAVRO_COMMAND(CMD_EDIT_EVENT_SMART_RESAMPLE, L"Edit.Event.SmartResample")
#define CMD_EDIT_EVENT_FORCE_RESAMPLE                    32502
TAVRO_COMMAND(CMD_EDIT_EVENT_FORCE_RESAMPLE, L"Edit.Event.ForceResample")
#define CMD_EDIT_EVENT_DISABLE_RESAMPLE                  32503
TAVRO_COMMAND(CMD_EDIT_EVENT_DISABLE_RESAMPLE, L"Edit.Event.DisableResample")
#define CMD_EDIT_EVENT_FIELD_ORDER_4                     32504  // field order kind 4
TAVRO_COMMAND(CMD_EDIT_EVENT_FIELD_ORDER_4, nullptr)
#define CMD_EDIT_EVENT_FIELD_ORDER_5                     32505  // field order kind 5
TAVRO_COMMAND(CMD_EDIT_EVENT_FIELD_ORDER_5, nullptr)
#define CMD_EDIT_EVENT_REDUCE_INTERLACE_FLICKER          32506
TAVRO_COMMAND(CMD_EDIT_EVENT_REDUCE_INTERLACE_FLICKER, L"Edit.Event.ReduceInterlaceFlicker")
#define CMD_EDIT_GROUP_CREATE_NEW_ALTERNATIVE            32532  // a second id of Edit.Group.CreateNew
TAVRO_COMMAND(CMD_EDIT_GROUP_CREATE_NEW_ALTERNATIVE, nullptr)
#define CMD_EDIT_GROUP_REMOVE_FROM_ALTERNATIVE           32533  // a second id of Edit.Group.RemoveFrom
TAVRO_COMMAND(CMD_EDIT_GROUP_REMOVE_FROM_ALTERNATIVE, nullptr)
#define CMD_EDIT_GROUP_CLEAR_ALTERNATIVE                 32534  // a second id of Edit.Group.Clear
TAVRO_COMMAND(CMD_EDIT_GROUP_CLEAR_ALTERNATIVE, nullptr)
#define CMD_EDIT_GROUP_SELECT_ALL_ALTERNATIVE            32542  // a second id of Edit.Group.SelectAll
TAVRO_COMMAND(CMD_EDIT_GROUP_SELECT_ALL_ALTERNATIVE, nullptr)
#define CMD_EDIT_TRIMMER_OVERWRITE                       32730
TAVRO_COMMAND(CMD_EDIT_TRIMMER_OVERWRITE, L"Edit.Trimmer.Overwrite")
#define CMD_EDIT_TRIMMER_CUT_FROM_CURSOR                 32744
TAVRO_COMMAND(CMD_EDIT_TRIMMER_CUT_FROM_CURSOR, L"Edit.Trimmer.CutFromCursor")
#define CMD_EDIT_TRIMMER_CUT_TO_CURSOR                   32745
TAVRO_COMMAND(CMD_EDIT_TRIMMER_CUT_TO_CURSOR, L"Edit.Trimmer.CutToCursor")
#define CMD_EDIT_TRIMMER_FIT_TO_FILL                     32746
TAVRO_COMMAND(CMD_EDIT_TRIMMER_FIT_TO_FILL, L"Edit.Trimmer.FitToFill")
#define CMD_EDIT_CONVERT_TRANSITION_TO_CUT               32793
TAVRO_COMMAND(CMD_EDIT_CONVERT_TRANSITION_TO_CUT, L"Edit.ConvertTranstionToCut")
#define CMD_EDIT_SET_MARKER_TIME                         32905
TAVRO_COMMAND(CMD_EDIT_SET_MARKER_TIME, L"Edit.SetMarkerTime")
#define CMD_EDIT_SELECTION_START                         32977
TAVRO_COMMAND(CMD_EDIT_SELECTION_START, L"Edit.Selection.Start")
#define CMD_EDIT_SELECTION_END                           32978
TAVRO_COMMAND(CMD_EDIT_SELECTION_END, L"Edit.Selection.End")
#define CMD_EDIT_SELECTION_LENGTH                        32979
TAVRO_COMMAND(CMD_EDIT_SELECTION_LENGTH, L"Edit.Selection.Length")
#define CMD_EDIT_GROUP_DELETE_ALL                        33078
TAVRO_COMMAND(CMD_EDIT_GROUP_DELETE_ALL, L"Edit.Group.DeleteAll")
#define CMD_EDIT_GROUP_CUT_ALL                           33079
TAVRO_COMMAND(CMD_EDIT_GROUP_CUT_ALL, L"Edit.Group.CutAll")

// ---- View
#define CMD_VIEW_MINIMIZE_ALL_TRACKS                     32216
TAVRO_COMMAND(CMD_VIEW_MINIMIZE_ALL_TRACKS, L"View.MinimizeAllTracks")
#define CMD_VIEW_REBUILD_AUDIO_PEAKS                     32217
TAVRO_COMMAND(CMD_VIEW_REBUILD_AUDIO_PEAKS, L"View.RebuildAudioPeaks")
#define CMD_VIEW_FOCUS_TO_TRACK_VIEW                     32218
TAVRO_COMMAND(CMD_VIEW_FOCUS_TO_TRACK_VIEW, L"View.FocusToTrackView")
#define CMD_VIEW_EXPLORER                                32219
TAVRO_COMMAND(CMD_VIEW_EXPLORER, L"View.Explorer")
#define CMD_VIEW_TRIMMER                                 32220
TAVRO_COMMAND(CMD_VIEW_TRIMMER, L"View.Trimmer")
#define CMD_VIEW_MIXER                                   32221
TAVRO_COMMAND(CMD_VIEW_MIXER, L"View.Mixer")
#define CMD_VIEW_VIDEO_PREVIEW                           32222
TAVRO_COMMAND(CMD_VIEW_VIDEO_PREVIEW, L"View.Video Preview")
#define CMD_VIEW_PROJECT_MEDIA                           32223
TAVRO_COMMAND(CMD_VIEW_PROJECT_MEDIA, L"View.ProjectMedia")
#define CMD_VIEW_EDIT_DETAILS                            32224
TAVRO_COMMAND(CMD_VIEW_EDIT_DETAILS, L"View.EditDetails")
#define CMD_VIEW_TRANSITIONS                             32225
TAVRO_COMMAND(CMD_VIEW_TRANSITIONS, L"View.Transitions")
#define CMD_VIEW_VIDEO_FX                                32226
TAVRO_COMMAND(CMD_VIEW_VIDEO_FX, L"View.VideoFX")
#define CMD_VIEW_MEDIA_GENERATORS                        32227
TAVRO_COMMAND(CMD_VIEW_MEDIA_GENERATORS, L"View.MediaGenerators")
#define CMD_VIEW_PLUG_IN_MANAGER                         32228
TAVRO_COMMAND(CMD_VIEW_PLUG_IN_MANAGER, L"View.Plug-InManager")
#define CMD_VIEW_VIDEO_SCOPES                            32229
TAVRO_COMMAND(CMD_VIEW_VIDEO_SCOPES, L"View.VideoScopes")
#define CMD_VIEW_SURROUND_PANNER                         32230
TAVRO_COMMAND(CMD_VIEW_SURROUND_PANNER, L"View.SurroundPanner")
#define CMD_VIEW_AUDIO_PLUG_IN_WINDOW                    32231  // the audio plug-in window
TAVRO_COMMAND(CMD_VIEW_AUDIO_PLUG_IN_WINDOW, nullptr)
#define CMD_VIEW_VAULTRY_DESK                            32234
TAVRO_COMMAND(CMD_VIEW_VAULTRY_DESK, L"View.VaultryDesk")
#define CMD_VIEW_ORVIK_EXPLORER                          32236
TAVRO_COMMAND(CMD_VIEW_ORVIK_EXPLORER, L"View.ORVIKExplorer")
#define CMD_VIEW_SCRIPT_EDIT                             32237
TAVRO_COMMAND(CMD_VIEW_SCRIPT_EDIT, L"View.ScriptEdit")
#define CMD_VIEW_MIX_CONSOLE                             32238
TAVRO_COMMAND(CMD_VIEW_MIX_CONSOLE, L"View.MixConsole")
#define CMD_VIEW_TOOLBAR                                 32239
TAVRO_COMMAND(CMD_VIEW_TOOLBAR, L"View.Toolbar")
// Toolbars 0 to 10:
#define CMD_VIEW_TOOLBAR_FIRST                           CMD_VIEW_TOOLBAR
#define CMD_VIEW_TOOLBAR_LAST                            32249
TAVRO_COMMAND_RANGE(CMD_VIEW_TOOLBAR_FIRST, CMD_VIEW_TOOLBAR_LAST, nullptr)
#define CMD_VIEW_WINDOW_LAYOUTS_SAVE_USER_LAYOUT_0       32250
TAVRO_COMMAND(CMD_VIEW_WINDOW_LAYOUTS_SAVE_USER_LAYOUT_0, L"View.WindowLayouts.Save.UserLayout0")
// Save the window layout slots 0 to 9:
#define CMD_VIEW_WINDOW_LAYOUTS_SAVE_SLOT_FIRST          CMD_VIEW_WINDOW_LAYOUTS_SAVE_USER_LAYOUT_0
#define CMD_VIEW_WINDOW_LAYOUTS_SAVE_SLOT_LAST           CMD_VIEW_WINDOW_LAYOUTS_SAVE_USER_LAYOUT_9
TAVRO_COMMAND_RANGE(CMD_VIEW_WINDOW_LAYOUTS_SAVE_SLOT_FIRST, CMD_VIEW_WINDOW_LAYOUTS_SAVE_SLOT_LAST, nullptr)
#define CMD_VIEW_WINDOW_LAYOUTS_SAVE_USER_LAYOUT_1       32251
TAVRO_COMMAND(CMD_VIEW_WINDOW_LAYOUTS_SAVE_USER_LAYOUT_1, L"View.WindowLayouts.Save.UserLayout1")
#define CMD_VIEW_WINDOW_LAYOUTS_SAVE_USER_LAYOUT_2       32252
TAVRO_COMMAND(CMD_VIEW_WINDOW_LAYOUTS_SAVE_USER_LAYOUT_2, L"View.WindowLayouts.Save.UserLayout2")
#define CMD_VIEW_WINDOW_LAYOUTS_SAVE_USER_LAYOUT_3       32253
TAVRO_COMMAND(CMD_VIEW_WINDOW_LAYOUTS_SAVE_USER_LAYOUT_3, L"View.WindowLayouts.Save.UserLayout3")
#define CMD_VIEW_WINDOW_LAYOUTS_SAVE_USER_LAYOUT_4       32254
TAVRO_COMMAND(CMD_VIEW_WINDOW_LAYOUTS_SAVE_USER_LAYOUT_4, L"View.WindowLayouts.Save.UserLayout4")
#define CMD_VIEW_WINDOW_LAYOUTS_SAVE_USER_LAYOUT_5       32255
TAVRO_COMMAND(CMD_VIEW_WINDOW_LAYOUTS_SAVE_USER_LAYOUT_5, L"View.WindowLayouts.Save.UserLayout5")
#define CMD_VIEW_WINDOW_LAYOUTS_SAVE_USER_LAYOUT_6       32256
TAVRO_COMMAND(CMD_VIEW_WINDOW_LAYOUTS_SAVE_USER_LAYOUT_6, L"View.WindowLayouts.Save.UserLayout6")
#define CMD_VIEW_WINDOW_LAYOUTS_SAVE_USER_LAYOUT_7       32257
TAVRO_COMMAND(CMD_VIEW_WINDOW_LAYOUTS_SAVE_USER_LAYOUT_7, L"View.WindowLayouts.Save.UserLayout7")
#define CMD_VIEW_WINDOW_LAYOUTS_SAVE_USER_LAYOUT_8       32258
TAVRO_COMMAND(CMD_VIEW_WINDOW_LAYOUTS_SAVE_USER_LAYOUT_8, L"View.WindowLayouts.Save.UserLayout8")
#define CMD_VIEW_WINDOW_LAYOUTS_SAVE_USER_LAYOUT_9       32259
TAVRO_COMMAND(CMD_VIEW_WINDOW_LAYOUTS_SAVE_USER_LAYOUT_9, L"View.WindowLayouts.Save.UserLayout9")
#define CMD_VIEW_WINDOW_LAYOUTS_LOAD_USER_LAYOUT_0       32260
TAVRO_COMMAND(CMD_VIEW_WINDOW_LAYOUTS_LOAD_USER_LAYOUT_0, L"View.WindowLayouts.Load.UserLayout0")
// Load the window layout slots 0 to 9:
#define CMD_VIEW_WINDOW_LAYOUTS_LOAD_SLOT_FIRST          CMD_VIEW_WINDOW_LAYOUTS_LOAD_USER_LAYOUT_0
#define CMD_VIEW_WINDOW_LAYOUTS_LOAD_SLOT_LAST           CMD_VIEW_WINDOW_LAYOUTS_LOAD_USER_LAYOUT_9
TAVRO_COMMAND_RANGE(CMD_VIEW_WINDOW_LAYOUTS_LOAD_SLOT_FIRST, CMD_VIEW_WINDOW_LAYOUTS_LOAD_SLOT_LAST, nullptr)
#define CMD_VIEW_WINDOW_LAYOUTS_LOAD_USER_LAYOUT_1       32261
TAVRO_COMMAND(CMD_VIEW_WINDOW_LAYOUTS_LOAD_USER_LAYOUT_1, L"View.WindowLayouts.Load.UserLayout1")
#define CMD_VIEW_WINDOW_LAYOUTS_LOAD_USER_LAYOUT_2       32262
TAVRO_COMMAND(CMD_VIEW_WINDOW_LAYOUTS_LOAD_USER_LAYOUT_2, L"View.WindowLayouts.Load.UserLayout2")
#define CMD_VIEW_WINDOW_LAYOUTS_LOAD_USER_LAYOUT_3       32263
TAVRO_COMMAND(CMD_VIEW_WINDOW_LAYOUTS_LOAD_USER_LAYOUT_3, L"View.WindowLayouts.Load.UserLayout3")
#define CMD_VIEW_WINDOW_LAYOUTS_LOAD_USER_LAYOUT_4       32264
TAVRO_COMMAND(CMD_VIEW_WINDOW_LAYOUTS_LOAD_USER_LAYOUT_4, L"View.WindowLayouts.Load.UserLayout4")
#define CMD_VIEW_WINDOW_LAYOUTS_LOAD_USER_LAYOUT_5       32265
TAVRO_COMMAND(CMD_VIEW_WINDOW_LAYOUTS_LOAD_USER_LAYOUT_5, L"View.WindowLayouts.Load.UserLayout5")
#define CMD_VIEW_WINDOW_LAYOUTS_LOAD_USER_LAYOUT_6       32266
TAVRO_COMMAND(CMD_VIEW_WINDOW_LAYOUTS_LOAD_USER_LAYOUT_6, L"View.WindowLayouts.Load.UserLayout6")
#define CMD_VIEW_WINDOW_LAYOUTS_LOAD_USER_LAYOUT_7       32267
TAVRO_COMMAND(CMD_VIEW_WINDOW_LAYOUTS_LOAD_USER_LAYOUT_7, L"View.WindowLayouts.Load.UserLayout7")
#define CMD_VIEW_WINDOW_LAYOUTS_LOAD_USER_LAYOUT_8       32268
TAVRO_COMMAND(CMD_VIEW_WINDOW_LAYOUTS_LOAD_USER_LAYOUT_8, L"View.WindowLayouts.Load.UserLayout8")
#define CMD_VIEW_WINDOW_LAYOUTS_LOAD_USER_LAYOUT_9       32269
TAVRO_COMMAND(CMD_VIEW_WINDOW_LAYOUTS_LOAD_USER_LAYOUT_9, L"View.WindowLayouts.Load.UserLayout9")
#define CMD_VIEW_MINIMIZE_ALL                            32270
TAVRO_COMMAND(CMD_VIEW_MINIMIZE_ALL, L"View.MinimizeAll")
#define CMD_VIEW_TOGGLE_MINIMIZE_ALL                     32271
TAVRO_COMMAND(CMD_VIEW_TOGGLE_MINIMIZE_ALL, L"View.ToggleMinimizeAll")
#define CMD_VIEW_TOGGLE_LABELS                           32272
TAVRO_COMMAND(CMD_VIEW_TOGGLE_LABELS, L"View.ToggleLabels")
#define CMD_VIEW_MINIMIZE_LABELS                         32273
TAVRO_COMMAND(CMD_VIEW_MINIMIZE_LABELS, L"View.MinimizeLabels")
#define CMD_VIEW_MINIMIZE_DOCK                           32274
TAVRO_COMMAND(CMD_VIEW_MINIMIZE_DOCK, L"View.MinimizeDock")
#define CMD_VIEW_NEXT                                    32275
TAVRO_COMMAND(CMD_VIEW_NEXT, L"View.Next")
#define CMD_VIEW_PREV                                    32276
TAVRO_COMMAND(CMD_VIEW_PREV, L"View.Prev")
#define CMD_VIEW_TOGGLE_DOCK                             32277
TAVRO_COMMAND(CMD_VIEW_TOGGLE_DOCK, L"View.ToggleDock")
#define CMD_VIEW_SCROLL_TO_FOCUS_TRACK                   32367  // scroll the focus track into view
TAVRO_COMMAND(CMD_VIEW_SCROLL_TO_FOCUS_TRACK, nullptr)
#define CMD_VIEW_DEVICE_EXPLORER                         32566
TAVRO_COMMAND(CMD_VIEW_DEVICE_EXPLORER, L"View.DeviceExplorer")
#define CMD_VIEW_TOOL_WINDOW_23                          32568  // the tool window of kind 23
TAVRO_COMMAND(CMD_VIEW_TOOL_WINDOW_23, nullptr)
#define CMD_VIEW_MIXER_PREVIEW_FADER                     32702
TAVRO_COMMAND(CMD_VIEW_MIXER_PREVIEW_FADER, L"View.MixerPreviewFader")
#define CMD_VIEW_STATUS_BAR                              32954
TAVRO_COMMAND(CMD_VIEW_STATUS_BAR, L"View.StatusBar")
#define CMD_VIEW_AUDIO_BUS_TRACKS                        33007
TAVRO_COMMAND(CMD_VIEW_AUDIO_BUS_TRACKS, L"View.AudioBusTracks")
#define CMD_VIEW_CLOSE_ALL_DOCUMENTS                     33023  // close all documents
TAVRO_COMMAND(CMD_VIEW_CLOSE_ALL_DOCUMENTS, nullptr)
#define CMD_VIEW_CASCADE                                 33024  // cascade the document windows
TAVRO_COMMAND(CMD_VIEW_CASCADE, nullptr)
#define CMD_VIEW_TILE_HORIZONTALLY                       33025  // tile the document windows
TAVRO_COMMAND(CMD_VIEW_TILE_HORIZONTALLY, nullptr)
#define CMD_VIEW_TILE_VERTICALLY                         33026  // tile the document windows
TAVRO_COMMAND(CMD_VIEW_TILE_VERTICALLY, nullptr)
#define CMD_VIEW_ARRANGE_ICONS                           33027  // arrange the icons
TAVRO_COMMAND(CMD_VIEW_ARRANGE_ICONS, nullptr)
#define CMD_VIEW_DOCK_AUTO_MINIMIZE                      33037  // the dock area minimises itself
TAVRO_COMMAND(CMD_VIEW_DOCK_AUTO_MINIMIZE, nullptr)
#define CMD_VIEW_SHOW_VIDEO_EVENT_EDGE_FRAMES_DURING_EDITS 33038
TAVRO_COMMAND(CMD_VIEW_SHOW_VIDEO_EVENT_EDGE_FRAMES_DURING_EDITS, L"View.ShowVideoEventEdgeFramesDuringEdits")
#define CMD_VIEW_EVENT_MEDIA_MARKERS                     33039
TAVRO_COMMAND(CMD_VIEW_EVENT_MEDIA_MARKERS, L"View.EventMediaMarkers")
#define CMD_VIEW_VIDEO_BUS_TRACK                         33040
TAVRO_COMMAND(CMD_VIEW_VIDEO_BUS_TRACK, L"View.VideoBusTrack")
#define CMD_VIEW_MEDIA_MARKER_LABELS                     33044  // show the media marker labels
TAVRO_COMMAND(CMD_VIEW_MEDIA_MARKER_LABELS, nullptr)
#define CMD_VIEW_SHOW_ENVELOPES                          33087
TAVRO_COMMAND(CMD_VIEW_SHOW_ENVELOPES, L"View.ShowEnvelopes")
#define CMD_VIEW_SHOW_ACTIVE_TAKE_INFORMATION            33089
TAVRO_COMMAND(CMD_VIEW_SHOW_ACTIVE_TAKE_INFORMATION, L"View.ShowActiveTakeInformation")
#define CMD_VIEW_SHOW_WAVEFORMS_IN_EVENTS                33090
TAVRO_COMMAND(CMD_VIEW_SHOW_WAVEFORMS_IN_EVENTS, L"View.ShowWaveformsInEvents")
#define CMD_VIEW_SHOW_EVENT_BUTTONS                      33091
TAVRO_COMMAND(CMD_VIEW_SHOW_EVENT_BUTTONS, L"View.ShowEventButtons")
#define CMD_VIEW_SHOW_FADE_LENGTHS                       33092
TAVRO_COMMAND(CMD_VIEW_SHOW_FADE_LENGTHS, L"View.ShowFadeLengths")
#define CMD_VIEW_WINDOW_LAYOUTS_ORGANIZE                 33143  // organise the window layouts
TAVRO_COMMAND(CMD_VIEW_WINDOW_LAYOUTS_ORGANIZE, nullptr)
#define CMD_VIEW_WINDOW_LAYOUTS_SAVE_CURRENT             33144  // save the current layout
TAVRO_COMMAND(CMD_VIEW_WINDOW_LAYOUTS_SAVE_CURRENT, nullptr)
#define CMD_VIEW_WINDOW_LAYOUTS_SAVE_AS                  33145  // save the layout as
TAVRO_COMMAND(CMD_VIEW_WINDOW_LAYOUTS_SAVE_AS, nullptr)
#define CMD_VIEW_WINDOW_LAYOUTS_LOAD_DEFAULT             33146
TAVRO_COMMAND(CMD_VIEW_WINDOW_LAYOUTS_LOAD_DEFAULT, L"View.WindowLayouts.Load.Default")
#define CMD_VIEW_WINDOW_LAYOUTS_RELOAD_SELECTED          33147  // reload the selected layout
TAVRO_COMMAND(CMD_VIEW_WINDOW_LAYOUTS_RELOAD_SELECTED, nullptr)
#define CMD_VIEW_ENVELOPE_TRACK_VOLUME                   40100
TAVRO_COMMAND(CMD_VIEW_ENVELOPE_TRACK_VOLUME, L"View.Envelope.TrackVolume")
// The envelope visibility commands ("View.Envelope.*"):
#define CMD_VIEW_ENVELOPE_FIRST                          CMD_VIEW_ENVELOPE_TRACK_VOLUME
#define CMD_VIEW_ENVELOPE_LAST                           CMD_VIEW_ENVELOPE_PROJECT_KEYFRAMES
TAVRO_COMMAND_RANGE(CMD_VIEW_ENVELOPE_FIRST, CMD_VIEW_ENVELOPE_LAST, nullptr)
// Volume, pan and mute:
#define CMD_VIEW_ENVELOPE_AUDIO_FIRST                    CMD_VIEW_ENVELOPE_TRACK_VOLUME
#define CMD_VIEW_ENVELOPE_AUDIO_LAST                     CMD_VIEW_ENVELOPE_TRACK_MUTE
TAVRO_COMMAND_RANGE(CMD_VIEW_ENVELOPE_AUDIO_FIRST, CMD_VIEW_ENVELOPE_AUDIO_LAST, nullptr)
#define CMD_VIEW_ENVELOPE_TRACK_PAN                      40101
TAVRO_COMMAND(CMD_VIEW_ENVELOPE_TRACK_PAN, L"View.Envelope.TrackPan")
#define CMD_VIEW_ENVELOPE_TRACK_MUTE                     40102  // show the mute envelopes
TAVRO_COMMAND(CMD_VIEW_ENVELOPE_TRACK_MUTE, nullptr)
// Effect send envelopes 1 to 32:
#define CMD_VIEW_ENVELOPE_FX_SEND_FIRST                  40103
#define CMD_VIEW_ENVELOPE_FX_SEND_LAST                   40134
TAVRO_COMMAND_RANGE(CMD_VIEW_ENVELOPE_FX_SEND_FIRST, CMD_VIEW_ENVELOPE_FX_SEND_LAST, nullptr)
// Bus envelopes (the letter is id - 40071):
#define CMD_VIEW_ENVELOPE_BUS_FIRST                      40135
#define CMD_VIEW_ENVELOPE_BUS_LAST                       40161
TAVRO_COMMAND_RANGE(CMD_VIEW_ENVELOPE_BUS_FIRST, CMD_VIEW_ENVELOPE_BUS_LAST, nullptr)
#define CMD_VIEW_ENVELOPE_BUS_A                          40136  // show the bus A envelopes
TAVRO_COMMAND(CMD_VIEW_ENVELOPE_BUS_A, nullptr)
#define CMD_VIEW_ENVELOPE_BUS_B                          40137  // show the bus B envelopes
TAVRO_COMMAND(CMD_VIEW_ENVELOPE_BUS_B, nullptr)
#define CMD_VIEW_ENVELOPE_BUS_C                          40138  // show the bus C envelopes
TAVRO_COMMAND(CMD_VIEW_ENVELOPE_BUS_C, nullptr)
#define CMD_VIEW_ENVELOPE_BUS_D                          40139  // show the bus D envelopes
TAVRO_COMMAND(CMD_VIEW_ENVELOPE_BUS_D, nullptr)
#define CMD_VIEW_ENVELOPE_TRACK_COMPOSITE_LEVEL          40162
TAVRO_COMMAND(CMD_VIEW_ENVELOPE_TRACK_COMPOSITE_LEVEL, L"View.Envelope.TrackComposite Level")
#define CMD_VIEW_ENVELOPE_TRACK_FADE_TO_COLOR            40163
TAVRO_COMMAND(CMD_VIEW_ENVELOPE_TRACK_FADE_TO_COLOR, L"View.Envelope.TrackFade to Color")
#define CMD_VIEW_ENVELOPE_MOTION_BLUR_AMOUNT             40164
TAVRO_COMMAND(CMD_VIEW_ENVELOPE_MOTION_BLUR_AMOUNT, L"View.Envelope.MotionBlurAmount")
#define CMD_VIEW_ENVELOPE_VIDEO_SUPERSAMPLING            40165
TAVRO_COMMAND(CMD_VIEW_ENVELOPE_VIDEO_SUPERSAMPLING, L"View.Envelope.VideoSupersampling")
#define CMD_VIEW_ENVELOPE_VIDEO_MUTE                     40166  // show the video mute envelopes
TAVRO_COMMAND(CMD_VIEW_ENVELOPE_VIDEO_MUTE, nullptr)
#define CMD_VIEW_ENVELOPE_EVENT_VELOCITY                 40190
TAVRO_COMMAND(CMD_VIEW_ENVELOPE_EVENT_VELOCITY, L"View.Envelope.EventVelocity")
// The event envelopes: velocity, colour fade, transition progress, volume:
#define CMD_VIEW_ENVELOPE_EVENT_FIRST                    CMD_VIEW_ENVELOPE_EVENT_VELOCITY
#define CMD_VIEW_ENVELOPE_EVENT_LAST                     CMD_VIEW_ENVELOPE_EVENT_VOLUME
TAVRO_COMMAND_RANGE(CMD_VIEW_ENVELOPE_EVENT_FIRST, CMD_VIEW_ENVELOPE_EVENT_LAST, nullptr)
#define CMD_VIEW_ENVELOPE_EVENT_COLOUR_FADE              40191  // show the event colour fade envelopes
TAVRO_COMMAND(CMD_VIEW_ENVELOPE_EVENT_COLOUR_FADE, nullptr)
#define CMD_VIEW_ENVELOPE_TRANSITION_PROGRESS            40192
TAVRO_COMMAND(CMD_VIEW_ENVELOPE_TRANSITION_PROGRESS, L"View.Envelope.TransitionProgress")
#define CMD_VIEW_ENVELOPE_EVENT_VOLUME                   40193  // show the event volume envelopes
TAVRO_COMMAND(CMD_VIEW_ENVELOPE_EVENT_VOLUME, nullptr)
#define CMD_VIEW_ENVELOPE_TRACK_KEYFRAMES                40194
TAVRO_COMMAND(CMD_VIEW_ENVELOPE_TRACK_KEYFRAMES, L"View.Envelope.TrackKeyframes")
#define CMD_VIEW_ENVELOPE_PROJECT_KEYFRAMES              40195  // show the project keyframes
TAVRO_COMMAND(CMD_VIEW_ENVELOPE_PROJECT_KEYFRAMES, nullptr)
#define CMD_VIEW_WINDOW_LAYOUTS_LOAD_AUDIO_MIXING        44770
TAVRO_COMMAND(CMD_VIEW_WINDOW_LAYOUTS_LOAD_AUDIO_MIXING, L"View.WindowLayouts.Load.AudioMixing")
// The built-in window layouts:
#define CMD_VIEW_WINDOW_LAYOUTS_BUILT_IN_FIRST           CMD_VIEW_WINDOW_LAYOUTS_LOAD_AUDIO_MIXING
#define CMD_VIEW_WINDOW_LAYOUTS_BUILT_IN_LAST            44779
TAVRO_COMMAND_RANGE(CMD_VIEW_WINDOW_LAYOUTS_BUILT_IN_FIRST, CMD_VIEW_WINDOW_LAYOUTS_BUILT_IN_LAST, nullptr)
#define CMD_VIEW_WINDOW_LAYOUTS_LOAD_COLOR_CORRECTION    44771
TAVRO_COMMAND(CMD_VIEW_WINDOW_LAYOUTS_LOAD_COLOR_CORRECTION, L"View.WindowLayouts.Load.ColorCorrection")

// ---- Insert
#define CMD_INSERT_AUDIO_INPUT_BUS                       158  // insert an audio input bus
TAVRO_COMMAND(CMD_INSERT_AUDIO_INPUT_BUS, nullptr)
#define CMD_INSERT_AUDIO_TRACK                           32169
TAVRO_COMMAND(CMD_INSERT_AUDIO_TRACK, L"Insert.AudioTrack")
#define CMD_INSERT_VIDEO_TRACK                           32170
TAVRO_COMMAND(CMD_INSERT_VIDEO_TRACK, L"Insert.VideoTrack")
#define CMD_INSERT_TIME                                  32184
TAVRO_COMMAND(CMD_INSERT_TIME, L"Insert.Time")
#define CMD_INSERT_EMPTY_EVENT                           32368
TAVRO_COMMAND(CMD_INSERT_EMPTY_EVENT, L"Insert.EmptyEvent")
// Inserted events: empty, text media, generated media:
#define CMD_INSERT_EVENT_FIRST                           CMD_INSERT_EMPTY_EVENT
#define CMD_INSERT_EVENT_LAST                            CMD_INSERT_GENERATED_MEDIA
TAVRO_COMMAND_RANGE(CMD_INSERT_EVENT_FIRST, CMD_INSERT_EVENT_LAST, nullptr)
#define CMD_INSERT_TEXT_MEDIA                            32369
TAVRO_COMMAND(CMD_INSERT_TEXT_MEDIA, L"Insert.TextMedia")
#define CMD_INSERT_GENERATED_MEDIA                       32370
TAVRO_COMMAND(CMD_INSERT_GENERATED_MEDIA, L"Insert.GeneratedMedia")
#define CMD_INSERT_MARKER                                32465
TAVRO_COMMAND(CMD_INSERT_MARKER, L"Insert.Marker")
#define CMD_INSERT_REGION                                32491
TAVRO_COMMAND(CMD_INSERT_REGION, L"Insert.Region")
#define CMD_INSERT_ENVELOPE_TRANSITION_PROGRESS          32537
TAVRO_COMMAND(CMD_INSERT_ENVELOPE_TRANSITION_PROGRESS, L"Insert.Envelope.TransitionProgress")
#define CMD_INSERT_ENVELOPE_COLOUR_FADE                  32538  // the event's colour fade envelope
TAVRO_COMMAND(CMD_INSERT_ENVELOPE_COLOUR_FADE, nullptr)
#define CMD_INSERT_ENVELOPE_EVENT_VELOCITY               32539
TAVRO_COMMAND(CMD_INSERT_ENVELOPE_EVENT_VELOCITY, L"Insert.Envelope.EventVelocity")
#define CMD_INSERT_AUDIO_CD_TRACK_REGION                 32626
TAVRO_COMMAND(CMD_INSERT_AUDIO_CD_TRACK_REGION, L"Insert.AudioCDTrackRegion")
#define CMD_INSERT_AUDIO_CD_TRACK_INDEX                  32628
TAVRO_COMMAND(CMD_INSERT_AUDIO_CD_TRACK_INDEX, L"Insert.AudioCDTrackIndex")
#define CMD_INSERT_AUDIO_BUS                             32698
TAVRO_COMMAND(CMD_INSERT_AUDIO_BUS, L"Insert.AudioBus")
#define CMD_INSERT_COMMAND                               32720
TAVRO_COMMAND(CMD_INSERT_COMMAND, L"Insert.Command")
#define CMD_INSERT_KEYFRAME_MARKER                       32721  // insert a keyframe marker
TAVRO_COMMAND(CMD_INSERT_KEYFRAME_MARKER, nullptr)
#define CMD_INSERT_TRANSITION_1                          32794
TAVRO_COMMAND(CMD_INSERT_TRANSITION_1, L"Insert.Transition1")
#define CMD_INSERT_TRANSITION_2                          32795
TAVRO_COMMAND(CMD_INSERT_TRANSITION_2, L"Insert.Transition2")
#define CMD_INSERT_TRANSITION_3                          32796
TAVRO_COMMAND(CMD_INSERT_TRANSITION_3, L"Insert.Transition3")
#define CMD_INSERT_ENVELOPE_CHOOSE_AUTOMATION            33009  // choose the automation parameters
TAVRO_COMMAND(CMD_INSERT_ENVELOPE_CHOOSE_AUTOMATION, nullptr)
#define CMD_INSERT_GENERATED_MUSIC                       33093
TAVRO_COMMAND(CMD_INSERT_GENERATED_MUSIC, L"Insert.GeneratedMusic")
#define CMD_INSERT_ENVELOPE_TRACK_VOLUME                 40200
TAVRO_COMMAND(CMD_INSERT_ENVELOPE_TRACK_VOLUME, L"Insert.Envelope.TrackVolume")
// The audio envelopes of the focus track:
#define CMD_INSERT_ENVELOPE_AUDIO_FIRST                  CMD_INSERT_ENVELOPE_TRACK_VOLUME
#define CMD_INSERT_ENVELOPE_AUDIO_LAST                   40261
TAVRO_COMMAND_RANGE(CMD_INSERT_ENVELOPE_AUDIO_FIRST, CMD_INSERT_ENVELOPE_AUDIO_LAST, nullptr)
#define CMD_INSERT_ENVELOPE_TRACK_PAN                    40201
TAVRO_COMMAND(CMD_INSERT_ENVELOPE_TRACK_PAN, L"Insert.Envelope.TrackPan")
#define CMD_INSERT_ENVELOPE_TRACK_MUTE                   40202  // the focus track's mute envelope
TAVRO_COMMAND(CMD_INSERT_ENVELOPE_TRACK_MUTE, nullptr)
// The focus track's send and bus envelopes:
#define CMD_INSERT_ENVELOPE_FOCUS_TRACK_FIRST            40203
#define CMD_INSERT_ENVELOPE_FOCUS_TRACK_LAST             40261
TAVRO_COMMAND_RANGE(CMD_INSERT_ENVELOPE_FOCUS_TRACK_FIRST, CMD_INSERT_ENVELOPE_FOCUS_TRACK_LAST, nullptr)
// The focus track's effect send envelopes 1 to 32:
#define CMD_INSERT_ENVELOPE_FX_SEND_FIRST                40203
#define CMD_INSERT_ENVELOPE_FX_SEND_LAST                 40234
TAVRO_COMMAND_RANGE(CMD_INSERT_ENVELOPE_FX_SEND_FIRST, CMD_INSERT_ENVELOPE_FX_SEND_LAST, nullptr)
// The focus track's bus envelopes:
#define CMD_INSERT_ENVELOPE_BUS_FIRST                    40235
#define CMD_INSERT_ENVELOPE_BUS_LAST                     40261
TAVRO_COMMAND_RANGE(CMD_INSERT_ENVELOPE_BUS_FIRST, CMD_INSERT_ENVELOPE_BUS_LAST, nullptr)
#define CMD_INSERT_ENVELOPE_TRACK_COMPOSITE_LEVEL        40262
TAVRO_COMMAND(CMD_INSERT_ENVELOPE_TRACK_COMPOSITE_LEVEL, L"Insert.Envelope.TrackCompositeLevel")
#define CMD_INSERT_ENVELOPE_TRACK_FADE_TO_COLOR          40263
TAVRO_COMMAND(CMD_INSERT_ENVELOPE_TRACK_FADE_TO_COLOR, L"Insert.Envelope.TrackFadeToColor")
#define CMD_INSERT_ENVELOPE_MOTION_BLUR_AMOUNT           40264  // the focus track's motion blur amount envelope
TAVRO_COMMAND(CMD_INSERT_ENVELOPE_MOTION_BLUR_AMOUNT, nullptr)
// Further video envelopes of the focus track:
#define CMD_INSERT_ENVELOPE_VIDEO_MORE_FIRST             CMD_INSERT_ENVELOPE_MOTION_BLUR_AMOUNT
#define CMD_INSERT_ENVELOPE_VIDEO_MORE_LAST              CMD_INSERT_ENVELOPE_VIDEO_MUTE
TAVRO_COMMAND_RANGE(CMD_INSERT_ENVELOPE_VIDEO_MORE_FIRST, CMD_INSERT_ENVELOPE_VIDEO_MORE_LAST, nullptr)
#define CMD_INSERT_ENVELOPE_VIDEO_SUPERSAMPLING          40265  // the focus track's video supersampling envelope
TAVRO_COMMAND(CMD_INSERT_ENVELOPE_VIDEO_SUPERSAMPLING, nullptr)
#define CMD_INSERT_ENVELOPE_VIDEO_MUTE                   40266  // the focus track's video mute envelope
TAVRO_COMMAND(CMD_INSERT_ENVELOPE_VIDEO_MUTE, nullptr)
#define CMD_INSERT_AUDIO_TRANSITION                      44740  // insert an audio transition
TAVRO_COMMAND(CMD_INSERT_AUDIO_TRANSITION, nullptr)

// ---- Tools
#define CMD_TOOLS_CLEAN_MEDIA_POOL                       32185
TAVRO_COMMAND(CMD_TOOLS_CLEAN_MEDIA_POOL, L"Tools.CleanMediaPool")
#define CMD_TOOLS_AUDIO_REMOVE_FX                        32278
TAVRO_COMMAND(CMD_TOOLS_AUDIO_REMOVE_FX, L"Tools.Audio.RemoveFX")
#define CMD_TOOLS_AUDIO_INSERT_FX                        32279
TAVRO_COMMAND(CMD_TOOLS_AUDIO_INSERT_FX, L"Tools.Audio.InsertFX")
#define CMD_TOOLS_REBUILD_NESTED_OFFLINE_AUDIO           32297  // rebuild the offline audio of nested projects
TAVRO_COMMAND(CMD_TOOLS_REBUILD_NESTED_OFFLINE_AUDIO, nullptr)
#define CMD_TOOLS_AUDIO_OPEN_IN_AUDIO_EDITOR             32326
TAVRO_COMMAND(CMD_TOOLS_AUDIO_OPEN_IN_AUDIO_EDITOR, L"Tools.Audio.OpenInAudioEditor")
#define CMD_TOOLS_AUDIO_APPLY_EVENT_FX                   32341
TAVRO_COMMAND(CMD_TOOLS_AUDIO_APPLY_EVENT_FX, L"Tools.Audio.ApplyEventFX")
#define CMD_TOOLS_AUDIO_OPEN_COPY_IN_AUDIO_EDITOR        32342
TAVRO_COMMAND(CMD_TOOLS_AUDIO_OPEN_COPY_IN_AUDIO_EDITOR, L"Tools.Audio.OpenCopyInAudioEditor")
#define CMD_TOOLS_VIDEO_VIDEO_EVENT_FX                   32535
TAVRO_COMMAND(CMD_TOOLS_VIDEO_VIDEO_EVENT_FX, L"Tools.Video.VideoEventFX")
#define CMD_TOOLS_VIDEO_VIDEO_EVENT_PAN_CROP             32536
TAVRO_COMMAND(CMD_TOOLS_VIDEO_VIDEO_EVENT_PAN_CROP, L"Tools.Video.VideoEventPanCrop")
#define CMD_TOOLS_VIDEO_MEDIA_FX                         32545
TAVRO_COMMAND(CMD_TOOLS_VIDEO_MEDIA_FX, L"Tools.Video.MediaFX")
#define CMD_TOOLS_RENDER_TO_NEW                          32600
TAVRO_COMMAND(CMD_TOOLS_RENDER_TO_NEW, L"Tools.RenderToNew")
#define CMD_TOOLS_PREVIEW_IN_PLAYER                      32601
TAVRO_COMMAND(CMD_TOOLS_PREVIEW_IN_PLAYER, L"Tools.PreviewInPlayer")
#define CMD_TOOLS_DELETE_PRERENDERED_VIDEO               32603
TAVRO_COMMAND(CMD_TOOLS_DELETE_PRERENDERED_VIDEO, L"Tools.DeletePrerenderedVideo")
#define CMD_TOOLS_VIDEO_VIDEO_TRACK_FX                   32610
TAVRO_COMMAND(CMD_TOOLS_VIDEO_VIDEO_TRACK_FX, L"Tools.Video.VideoTrackFX")
#define CMD_TOOLS_VIDEO_VIDEO_OUTPUT_FX                  32611
TAVRO_COMMAND(CMD_TOOLS_VIDEO_VIDEO_OUTPUT_FX, L"Tools.Video.VideoOutputFX")
#define CMD_TOOLS_VIDEO_TRACK_MOTION                     32612
TAVRO_COMMAND(CMD_TOOLS_VIDEO_TRACK_MOTION, L"Tools.Video.TrackMotion")
#define CMD_TOOLS_PRERENDER_VIDEO                        32614
TAVRO_COMMAND(CMD_TOOLS_PRERENDER_VIDEO, L"Tools.PrerenderVideo")
#define CMD_TOOLS_PRINT_TO_TAPE                          32615
TAVRO_COMMAND(CMD_TOOLS_PRINT_TO_TAPE, L"Tools.PrintToTape")
#define CMD_TOOLS_BUILD_RAM_PREVIEW                      32616
TAVRO_COMMAND(CMD_TOOLS_BUILD_RAM_PREVIEW, L"Tools.BuildRAMPreview")
#define CMD_TOOLS_BURN_617                               32617  // a burn command without a name
TAVRO_COMMAND(CMD_TOOLS_BURN_617, nullptr)
// The burn and CD commands:
#define CMD_TOOLS_DISC_FIRST                             CMD_TOOLS_BURN_617
#define CMD_TOOLS_DISC_LAST                              CMD_TOOLS_BURN_625
TAVRO_COMMAND_RANGE(CMD_TOOLS_DISC_FIRST, CMD_TOOLS_DISC_LAST, nullptr)
#define CMD_TOOLS_BURN_VIDEO_CD                          32618
TAVRO_COMMAND(CMD_TOOLS_BURN_VIDEO_CD, L"Tools.Burn.VideoCD")
#define CMD_TOOLS_BURN_DISC_AT_ONCE_AUDIO_CD             32620
TAVRO_COMMAND(CMD_TOOLS_BURN_DISC_AT_ONCE_AUDIO_CD, L"Tools.Burn.Disc-at-OnceAudioCD")
#define CMD_TOOLS_BURN_MULTIMEDIA_CD                     32621
TAVRO_COMMAND(CMD_TOOLS_BURN_MULTIMEDIA_CD, L"Tools.Burn.MultimediaCD")
#define CMD_TOOLS_BURN_TRACK_AT_ONCE_AUDIO_CD            32622
TAVRO_COMMAND(CMD_TOOLS_BURN_TRACK_AT_ONCE_AUDIO_CD, L"Tools.Burn.Track-at-OnceAudioCD")
#define CMD_TOOLS_LAY_OUT_AUDIO_CD                       32623
TAVRO_COMMAND(CMD_TOOLS_LAY_OUT_AUDIO_CD, L"Tools.LayOutAudioCD")
#define CMD_TOOLS_CD_TRACKS_FROM_MARKERS                 32624  // CD track regions from the project's markers
TAVRO_COMMAND(CMD_TOOLS_CD_TRACKS_FROM_MARKERS, nullptr)
#define CMD_TOOLS_BURN_625                               32625  // a CD command without a name
TAVRO_COMMAND(CMD_TOOLS_BURN_625, nullptr)
#define CMD_TOOLS_BURN_629                               32629  // a CD command without a name
TAVRO_COMMAND(CMD_TOOLS_BURN_629, nullptr)
#define CMD_TOOLS_EXPORT_TO_ORVIK_DISC                   32639
TAVRO_COMMAND(CMD_TOOLS_EXPORT_TO_ORVIK_DISC, L"Tools.ExportToORVIKDisc")
#define CMD_TOOLS_PRINT_TO_HDV_TAPE                      32677
TAVRO_COMMAND(CMD_TOOLS_PRINT_TO_HDV_TAPE, L"Tools.PrintToHDVTape")
#define CMD_TOOLS_AUDIO_EDIT_TRACK_FX                    33080
TAVRO_COMMAND(CMD_TOOLS_AUDIO_EDIT_TRACK_FX, L"Tools.Audio.EditTrackFX")
#define CMD_TOOLS_RUN_SCRIPT                             33119
TAVRO_COMMAND(CMD_TOOLS_RUN_SCRIPT, L"Tools.RunScript")
#define CMD_TOOLS_RESCAN_SCRIPT_MENU                     33121  // rescan the script menu folder
TAVRO_COMMAND(CMD_TOOLS_RESCAN_SCRIPT_MENU, nullptr)
#define CMD_TOOLS_EXPORT_TO_KINTO                        33122  // export to Kinto
TAVRO_COMMAND(CMD_TOOLS_EXPORT_TO_KINTO, nullptr)
#define CMD_TOOLS_MULTICAMERA_ENABLE_MULTICAMERA_EDITING 33187
TAVRO_COMMAND(CMD_TOOLS_MULTICAMERA_ENABLE_MULTICAMERA_EDITING, L"Tools.Multicamera.EnableMulticameraEditing")
#define CMD_TOOLS_MULTICAMERA_CREATE_TRACK               33200  // create a multicamera track
TAVRO_COMMAND(CMD_TOOLS_MULTICAMERA_CREATE_TRACK, nullptr)
#define CMD_TOOLS_LAY_OUT_TRACKS_BY_MEDIA                33205  // lay out tracks by media
TAVRO_COMMAND(CMD_TOOLS_LAY_OUT_TRACKS_BY_MEDIA, nullptr)
#define CMD_TOOLS_LAY_OUT_TRACKS_BY_MEDIA_2              33206  // lay out tracks by media, the second way
TAVRO_COMMAND(CMD_TOOLS_LAY_OUT_TRACKS_BY_MEDIA_2, nullptr)
#define CMD_TOOLS_BURN_BLU_RAY_DISC                      33213
TAVRO_COMMAND(CMD_TOOLS_BURN_BLU_RAY_DISC, L"Tools.Burn.BluRayDisc")
#define CMD_TOOLS_BURN_DVD                               33271
TAVRO_COMMAND(CMD_TOOLS_BURN_DVD, L"Tools.Burn.DVD")
#define CMD_TOOLS_MULTICAMERA_EXPAND_TRACK               33406  // expand the multicamera track
TAVRO_COMMAND(CMD_TOOLS_MULTICAMERA_EXPAND_TRACK, nullptr)
#define CMD_TOOLS_RENDER_IN_REAL_TIME                    33420  // render in real time
TAVRO_COMMAND(CMD_TOOLS_RENDER_IN_REAL_TIME, nullptr)

// ---- Options: switches, grid spacing, ruler formats, sync
#define CMD_OPTIONS_AUTO_CROSSFADE                       32174
TAVRO_COMMAND(CMD_OPTIONS_AUTO_CROSSFADE, L"Options.AutoCrossfade")
#define CMD_OPTIONS_LOCK_ENVELOPES_TO_EVENTS             32176
TAVRO_COMMAND(CMD_OPTIONS_LOCK_ENVELOPES_TO_EVENTS, L"Options.LockEnvelopesToEvents")
#define CMD_OPTIONS_IGNORE_EVENT_GROUPING                32177
TAVRO_COMMAND(CMD_OPTIONS_IGNORE_EVENT_GROUPING, L"Options.IgnoreEventGrouping")
#define CMD_OPTIONS_SLIP_ALL_TAKES                       32199
TAVRO_COMMAND(CMD_OPTIONS_SLIP_ALL_TAKES, L"Options.SlipAllTakes")
#define CMD_OPTIONS_SNAP_TO_MILLISECONDS                 32280
TAVRO_COMMAND(CMD_OPTIONS_SNAP_TO_MILLISECONDS, L"Options.SnapToMilliseconds")
// Grid spacing:
#define CMD_GRID_FIRST                                   CMD_OPTIONS_SNAP_TO_MILLISECONDS
#define CMD_GRID_LAST                                    CMD_OPTIONS_SNAP_TO_32ND_NOTE_TRIPLETS
TAVRO_COMMAND_RANGE(CMD_GRID_FIRST, CMD_GRID_LAST, nullptr)
#define CMD_OPTIONS_SNAP_TO_SECONDS                      32281
TAVRO_COMMAND(CMD_OPTIONS_SNAP_TO_SECONDS, L"Options.SnapToSeconds")
#define CMD_OPTIONS_SNAP_TO_MINUTES                      32282
TAVRO_COMMAND(CMD_OPTIONS_SNAP_TO_MINUTES, L"Options.SnapToMinutes")
#define CMD_OPTIONS_SNAP_TO_UNNAMED_1                    32283  // a grid spacing without a name or menu item
TAVRO_COMMAND(CMD_OPTIONS_SNAP_TO_UNNAMED_1, nullptr)
#define CMD_OPTIONS_SNAP_TO_UNNAMED_2                    32284  // a grid spacing without a name or menu item
TAVRO_COMMAND(CMD_OPTIONS_SNAP_TO_UNNAMED_2, nullptr)
#define CMD_OPTIONS_SNAP_TO_UNNAMED_3                    32285  // a grid spacing without a name or menu item
TAVRO_COMMAND(CMD_OPTIONS_SNAP_TO_UNNAMED_3, nullptr)
#define CMD_OPTIONS_SNAP_TO_RULER_MARKS                  32286
TAVRO_COMMAND(CMD_OPTIONS_SNAP_TO_RULER_MARKS, L"Options.SnapToRulerMarks")
#define CMD_OPTIONS_SNAP_TO_FRAMES                       32287
TAVRO_COMMAND(CMD_OPTIONS_SNAP_TO_FRAMES, L"Options.SnapToFrames")
#define CMD_OPTIONS_SNAP_TO_MEASURES                     32288
TAVRO_COMMAND(CMD_OPTIONS_SNAP_TO_MEASURES, L"Options.SnapToMeasures")
#define CMD_OPTIONS_SNAP_TO_QUARTER_NOTES                32289
TAVRO_COMMAND(CMD_OPTIONS_SNAP_TO_QUARTER_NOTES, L"Options.SnapToQuarterNotes")
#define CMD_OPTIONS_SNAP_TO_QUARTER_NOTE_TRIPLETS        32290
TAVRO_COMMAND(CMD_OPTIONS_SNAP_TO_QUARTER_NOTE_TRIPLETS, L"Options.SnapToQuarterNoteTriplets")
#define CMD_OPTIONS_SNAP_TO_8TH_NOTES                    32291
TAVRO_COMMAND(CMD_OPTIONS_SNAP_TO_8TH_NOTES, L"Options.SnapTo8thNotes")
#define CMD_OPTIONS_SNAP_TO_8TH_NOTE_TRIPLETS            32292
TAVRO_COMMAND(CMD_OPTIONS_SNAP_TO_8TH_NOTE_TRIPLETS, L"Options.SnapTo8thNoteTriplets")
#define CMD_OPTIONS_SNAP_TO_16TH_NOTES                   32293
TAVRO_COMMAND(CMD_OPTIONS_SNAP_TO_16TH_NOTES, L"Options.SnapTo16thNotes")
#define CMD_OPTIONS_SNAP_TO_16TH_NOTE_TRIPLETS           32294
TAVRO_COMMAND(CMD_OPTIONS_SNAP_TO_16TH_NOTE_TRIPLETS, L"Options.SnapTo16thNoteTriplets")
#define CMD_OPTIONS_SNAP_TO_32ND_NOTES                   32295
TAVRO_COMMAND(CMD_OPTIONS_SNAP_TO_32ND_NOTES, L"Options.SnapTo32ndNotes")
#define CMD_OPTIONS_SNAP_TO_32ND_NOTE_TRIPLETS           32296
TAVRO_COMMAND(CMD_OPTIONS_SNAP_TO_32ND_NOTE_TRIPLETS, L"Options.SnapTo32ndNoteTriplets")
#define CMD_OPTIONS_SET_TIME_AT_CURSOR                   32300
TAVRO_COMMAND(CMD_OPTIONS_SET_TIME_AT_CURSOR, L"Options.SetTimeAtCursor")
#define CMD_OPTIONS_MUTE_ALL_AUDIO                       32302
TAVRO_COMMAND(CMD_OPTIONS_MUTE_ALL_AUDIO, L"Options.MuteAllAudio")
#define CMD_OPTIONS_MUTE_ALL_VIDEO                       32303
TAVRO_COMMAND(CMD_OPTIONS_MUTE_ALL_VIDEO, L"Options.MuteAllVideo")
#define CMD_OPTIONS_QUANTIZE_TO_FRAMES                   32305
TAVRO_COMMAND(CMD_OPTIONS_QUANTIZE_TO_FRAMES, L"Options.QuantizeToFrames")
#define CMD_OPTIONS_ENABLE_SNAPPING                      32309
TAVRO_COMMAND(CMD_OPTIONS_ENABLE_SNAPPING, L"Options.EnableSnapping")
#define CMD_OPTIONS_SNAP_TO_GRID                         32310
TAVRO_COMMAND(CMD_OPTIONS_SNAP_TO_GRID, L"Options.SnapToGrid")
#define CMD_OPTIONS_SNAP_TO_MARKERS                      32311
TAVRO_COMMAND(CMD_OPTIONS_SNAP_TO_MARKERS, L"Options.SnapToMarkers")
#define CMD_OPTIONS_SNAP_TO_ALL_EVENTS                   32312
TAVRO_COMMAND(CMD_OPTIONS_SNAP_TO_ALL_EVENTS, L"Options.SnapToAllEvents")
#define CMD_OPTIONS_PREFERENCES                          32313
TAVRO_COMMAND(CMD_OPTIONS_PREFERENCES, L"Options.Preferences")
#define CMD_OPTIONS_BYPASS_ALL_AUDIO_FX                  32314
TAVRO_COMMAND(CMD_OPTIONS_BYPASS_ALL_AUDIO_FX, L"Options.BypassAllAudioFX")
#define CMD_OPTIONS_QUICKFADE_AUDIO_EDITS                32315
TAVRO_COMMAND(CMD_OPTIONS_QUICKFADE_AUDIO_EDITS, L"Options.QuickfadeAudioEdits")
#define CMD_OPTIONS_DO_AUTO_RIPPLE                       32550
TAVRO_COMMAND(CMD_OPTIONS_DO_AUTO_RIPPLE, L"Options.DoAutoRipple")
#define CMD_SYNC_LISTEN_TO_MTC                           32680
TAVRO_COMMAND(CMD_SYNC_LISTEN_TO_MTC, L"Sync.ListenToMTC")
#define CMD_SYNC_GENERATE_MTC                            32681
TAVRO_COMMAND(CMD_SYNC_GENERATE_MTC, L"Sync.GenerateMTC")
#define CMD_SYNC_GENERATE_MIDI                           32683
TAVRO_COMMAND(CMD_SYNC_GENERATE_MIDI, L"Sync.GenerateMIDI")
#define CMD_OPTIONS_MIDI_DEVICES                         32685  // the MIDI device editor
TAVRO_COMMAND(CMD_OPTIONS_MIDI_DEVICES, L"Options.MIDIDevices")
#define CMD_OPTIONS_MIDI_METRONOME                       32686  // clicks to a MIDI output port
TAVRO_COMMAND(CMD_OPTIONS_MIDI_METRONOME, L"Options.MIDIMetronome")
#define CMD_OPTIONS_METRONOME                            32783
TAVRO_COMMAND(CMD_OPTIONS_METRONOME, L"Options.Metronome")
#define CMD_OPTIONS_CUSTOMIZE_KEYBOARD                   33116  // customise the keyboard
TAVRO_COMMAND(CMD_OPTIONS_CUSTOMIZE_KEYBOARD, nullptr)
#define CMD_OPTIONS_CUSTOMIZE_TOOLBAR                    33117
TAVRO_COMMAND(CMD_OPTIONS_CUSTOMIZE_TOOLBAR, L"Options.CustomizeToolbar")
#define CMD_OPTIONS_MULTICAM_SHOW_TAKE_NAMES             33209  // multicamera: show take names
TAVRO_COMMAND(CMD_OPTIONS_MULTICAM_SHOW_TAKE_NAMES, nullptr)
#define CMD_OPTIONS_MULTICAM_SHOW_TAKE_NUMBERS           33210  // multicamera: show take numbers
TAVRO_COMMAND(CMD_OPTIONS_MULTICAM_SHOW_TAKE_NUMBERS, nullptr)
#define CMD_OPTIONS_MULTICAM_AUDIO_WITH_VIDEO            33211  // edit multicamera audio with video
TAVRO_COMMAND(CMD_OPTIONS_MULTICAM_AUDIO_WITH_VIDEO, nullptr)
#define CMD_OPTIONS_EXTERNAL_MONITOR_FULL_FRAME          33243  // show the full frame on the external monitor
TAVRO_COMMAND(CMD_OPTIONS_EXTERNAL_MONITOR_FULL_FRAME, nullptr)
#define CMD_OPTIONS_RULER_FORMAT_SAMPLES                 44501
TAVRO_COMMAND(CMD_OPTIONS_RULER_FORMAT_SAMPLES, L"Options.RulerFormatSamples")
#define CMD_OPTIONS_RULER_FORMAT_TIME                    44502
TAVRO_COMMAND(CMD_OPTIONS_RULER_FORMAT_TIME, L"Options.RulerFormatTime")
#define CMD_OPTIONS_RULER_FORMAT_SECONDS                 44503
TAVRO_COMMAND(CMD_OPTIONS_RULER_FORMAT_SECONDS, L"Options.RulerFormatSeconds")
#define CMD_OPTIONS_RULER_FORMAT_TIME_FRAMES             44504
TAVRO_COMMAND(CMD_OPTIONS_RULER_FORMAT_TIME_FRAMES, L"Options.RulerFormatTimeFrames")
#define CMD_OPTIONS_RULER_FORMAT_ABSOLUTE_FRAMES         44505
TAVRO_COMMAND(CMD_OPTIONS_RULER_FORMAT_ABSOLUTE_FRAMES, L"Options.RulerFormatAbsoluteFrames")
#define CMD_OPTIONS_RULER_FORMAT_MEASURES_AND_BEATS      44506
TAVRO_COMMAND(CMD_OPTIONS_RULER_FORMAT_MEASURES_AND_BEATS, L"Options.RulerFormatMeasuresAndBeats")
#define CMD_OPTIONS_RULER_FORMAT_SMPTE_NON_DROP          44507
TAVRO_COMMAND(CMD_OPTIONS_RULER_FORMAT_SMPTE_NON_DROP, L"Options.RulerFormatSMPTENon-Drop")
#define CMD_OPTIONS_RULER_FORMAT_SMPTE_30                44508
TAVRO_COMMAND(CMD_OPTIONS_RULER_FORMAT_SMPTE_30, L"Options.RulerFormatSMPTE30")
#define CMD_OPTIONS_RULER_FORMAT_SMPTE_DROP              44509
TAVRO_COMMAND(CMD_OPTIONS_RULER_FORMAT_SMPTE_DROP, L"Options.RulerFormatSMPTEDrop")
#define CMD_OPTIONS_RULER_FORMAT_SMPTE_EBU               44510
TAVRO_COMMAND(CMD_OPTIONS_RULER_FORMAT_SMPTE_EBU, L"Options.RulerFormatSMPTEEBU")
#define CMD_OPTIONS_RULER_FORMAT_SMPTE_FILM_SYNC         44511
TAVRO_COMMAND(CMD_OPTIONS_RULER_FORMAT_SMPTE_FILM_SYNC, L"Options.RulerFormatSMPTEFilmSync")
#define CMD_OPTIONS_RULER_FORMAT_FEET_AND_FRAMES_16MM    44516
TAVRO_COMMAND(CMD_OPTIONS_RULER_FORMAT_FEET_AND_FRAMES_16MM, L"Options.RulerFormatFeetandFrames16mm")
#define CMD_OPTIONS_RULER_FORMAT_FEET_AND_FRAMES_35MM    44517
TAVRO_COMMAND(CMD_OPTIONS_RULER_FORMAT_FEET_AND_FRAMES_35MM, L"Options.RulerFormatFeetandFrames35mm")
#define CMD_OPTIONS_RULER_FORMAT_CD_TIME                 44518
TAVRO_COMMAND(CMD_OPTIONS_RULER_FORMAT_CD_TIME, L"Options.RulerFormatCDTime")
#define CMD_OPTIONS_RULER_FORMAT_SMPTE_FILM_SYNC_IVTC    44519
TAVRO_COMMAND(CMD_OPTIONS_RULER_FORMAT_SMPTE_FILM_SYNC_IVTC, L"Options.RulerFormatSMPTEFilmSyncIVTC")

// ---- Help
#define CMD_HELP_HOME_PAGE                               32556  // the home page
TAVRO_COMMAND(CMD_HELP_HOME_PAGE, nullptr)
#define CMD_HELP_CONTENTS                                32650
TAVRO_COMMAND(CMD_HELP_CONTENTS, L"Help.Contents")
#define CMD_HELP_WHATS_THIS                              32651
TAVRO_COMMAND(CMD_HELP_WHATS_THIS, L"Help.WhatsThis")
#define CMD_HELP_PRODUCT_NEWS                            32653
TAVRO_COMMAND(CMD_HELP_PRODUCT_NEWS, L"Help.ProductNews")
#define CMD_HELP_KNOWLEDGE_BASE                          32654
TAVRO_COMMAND(CMD_HELP_KNOWLEDGE_BASE, L"Help.KnowledgeBase")
#define CMD_HELP_PRODUCT_SUPPORT                         32655
TAVRO_COMMAND(CMD_HELP_PRODUCT_SUPPORT, L"Help.ProductSupport")
#define CMD_HELP_FEEDBACK                                32657
TAVRO_COMMAND(CMD_HELP_FEEDBACK, L"Help.Feedback")
#define CMD_HELP_ULVO_FERRANT_INC_HOME_PAGE              32658
TAVRO_COMMAND(CMD_HELP_ULVO_FERRANT_INC_HOME_PAGE, L"Help.UlvoFerrantIncHomePage")
#define CMD_HELP_ABOUT                                   32659  // about
TAVRO_COMMAND(CMD_HELP_ABOUT, nullptr)
#define CMD_HELP_KEYBOARD                                32661
TAVRO_COMMAND(CMD_HELP_KEYBOARD, L"Help.Keyboard")
#define CMD_HELP_LATEST_UPDATES                          32663  // the latest updates
TAVRO_COMMAND(CMD_HELP_LATEST_UPDATES, nullptr)
#define CMD_HELP_REGISTER                                32664
TAVRO_COMMAND(CMD_HELP_REGISTER, L"Help.Register")
#define CMD_HELP_SERIAL_NUMBER                           32665
TAVRO_COMMAND(CMD_HELP_SERIAL_NUMBER, L"Help.SerialNumber")
#define CMD_HELP_UPGRADE                                 32666
TAVRO_COMMAND(CMD_HELP_UPGRADE, L"Help.Upgrade")
#define CMD_HELP_GETTING_STARTED                         32667
TAVRO_COMMAND(CMD_HELP_GETTING_STARTED, L"Help.GettingStarted")
#define CMD_HELP_DEBUG_ALLOC_FAILURES                    32673  // force allocation failures
TAVRO_COMMAND(CMD_HELP_DEBUG_ALLOC_FAILURES, nullptr)
#define CMD_HELP_VALIDATE_DISC_AT_ONCE_MARKERS           32674  // validate the disc-at-once markers
TAVRO_COMMAND(CMD_HELP_VALIDATE_DISC_AT_ONCE_MARKERS, nullptr)
#define CMD_HELP_TUTORIAL                                33227  // the tutorial
TAVRO_COMMAND(CMD_HELP_TUTORIAL, nullptr)
// The tutorials:
#define CMD_HELP_TUTORIALS_FIRST                         CMD_HELP_TUTORIAL
#define CMD_HELP_TUTORIALS_LAST                          CMD_HELP_INTERACTIVE_TUTORIALS
TAVRO_COMMAND_RANGE(CMD_HELP_TUTORIALS_FIRST, CMD_HELP_TUTORIALS_LAST, nullptr)
#define CMD_HELP_INTERACTIVE_TUTORIALS                   33228  // the interactive tutorials
TAVRO_COMMAND(CMD_HELP_INTERACTIVE_TUTORIALS, nullptr)
#define CMD_HELP_WELCOME_SCREEN                          33276  // the welcome screen
TAVRO_COMMAND(CMD_HELP_WELCOME_SCREEN, nullptr)

// ---- Transport
#define CMD_TRANSPORT_PLAY                               31001
TAVRO_COMMAND(CMD_TRANSPORT_PLAY, L"Transport.Play")
#define CMD_TRANSPORT_STOP                               31002
TAVRO_COMMAND(CMD_TRANSPORT_STOP, L"Transport.Stop")
#define CMD_TRANSPORT_PAUSE                              31003
TAVRO_COMMAND(CMD_TRANSPORT_PAUSE, L"Transport.Pause")
#define CMD_TRANSPORT_REWIND                             31004
TAVRO_COMMAND(CMD_TRANSPORT_REWIND, L"Transport.Rewind")
#define CMD_TRANSPORT_STEP_BACK                          31005  // go to the start
TAVRO_COMMAND(CMD_TRANSPORT_STEP_BACK, L"Transport.StepBack")
#define CMD_TRANSPORT_STEP_FORWARD                       31006  // go to the end
TAVRO_COMMAND(CMD_TRANSPORT_STEP_FORWARD, L"Transport.StepForward")
#define CMD_TRANSPORT_FAST_FORWARD                       31007
TAVRO_COMMAND(CMD_TRANSPORT_FAST_FORWARD, L"Transport.Fastforward")
#define CMD_TRANSPORT_PLAY_FROM_START                    31008
TAVRO_COMMAND(CMD_TRANSPORT_PLAY_FROM_START, L"Transport.PlayFromStart")
#define CMD_TRANSPORT_PLAY_LOOPED                        31009  // switch looping on and play
TAVRO_COMMAND(CMD_TRANSPORT_PLAY_LOOPED, nullptr)
#define CMD_TRANSPORT_RECORD                             31010
TAVRO_COMMAND(CMD_TRANSPORT_RECORD, L"Transport.Record")
#define CMD_TRANSPORT_EJECT_DISC                         31012  // eject the disc
TAVRO_COMMAND(CMD_TRANSPORT_EJECT_DISC, nullptr)
#define CMD_TRANSPORT_LOOP_PLAYBACK                      31015
TAVRO_COMMAND(CMD_TRANSPORT_LOOP_PLAYBACK, L"Transport.LoopPlayback")
#define CMD_TRANSPORT_PLAY_IN_REVERSE                    31016
TAVRO_COMMAND(CMD_TRANSPORT_PLAY_IN_REVERSE, L"Transport.PlayInReverse")
#define CMD_TRANSPORT_PLAY_TOGGLE                        31017
TAVRO_COMMAND(CMD_TRANSPORT_PLAY_TOGGLE, L"Transport.PlayToggle")
#define CMD_TRANSPORT_TOGGLE_PLAY_FROM_START             31018
TAVRO_COMMAND(CMD_TRANSPORT_TOGGLE_PLAY_FROM_START, L"Transport.TogglePlayFromStart")
#define CMD_TRANSPORT_CURSOR_PREVIEW                     31019
TAVRO_COMMAND(CMD_TRANSPORT_CURSOR_PREVIEW, L"Transport.CursorPreview")
#define CMD_TRANSPORT_SCRUB_LEFT                         31020
TAVRO_COMMAND(CMD_TRANSPORT_SCRUB_LEFT, L"Transport.ScrubLeft")
#define CMD_TRANSPORT_SCRUB_PAUSE                        31021
TAVRO_COMMAND(CMD_TRANSPORT_SCRUB_PAUSE, L"Transport.ScrubPause")
#define CMD_TRANSPORT_SCRUB_RIGHT                        31022
TAVRO_COMMAND(CMD_TRANSPORT_SCRUB_RIGHT, L"Transport.ScrubRight")
#define CMD_TRANSPORT_SET_PATH_AND_RECORD                32005
TAVRO_COMMAND(CMD_TRANSPORT_SET_PATH_AND_RECORD, L"Transport.SetPathAndRecord")
#define CMD_TRANSPORT_CURSOR_POSITION                    32209  // the cursor position box
TAVRO_COMMAND(CMD_TRANSPORT_CURSOR_POSITION, nullptr)

// ---- The timeline cursor
#define CMD_CURSOR_TO_LEFT_BY_PIXEL                      30100
TAVRO_COMMAND(CMD_CURSOR_TO_LEFT_BY_PIXEL, L"CursorTo.LeftByPixel")
// Left and right by pixel or frame, each with its extending twin:
#define CMD_CURSOR_BY_PIXEL_OR_FRAME_FIRST               CMD_CURSOR_TO_LEFT_BY_PIXEL
#define CMD_CURSOR_BY_PIXEL_OR_FRAME_LAST                CMD_CURSOR_TO_RIGHT_BY_FRAME_EXTEND
TAVRO_COMMAND_RANGE(CMD_CURSOR_BY_PIXEL_OR_FRAME_FIRST, CMD_CURSOR_BY_PIXEL_OR_FRAME_LAST, nullptr)
#define CMD_CURSOR_TO_LEFT_BY_PIXEL_EXTEND               30101  // the same, extending the time selection
TAVRO_COMMAND(CMD_CURSOR_TO_LEFT_BY_PIXEL_EXTEND, nullptr)
#define CMD_CURSOR_TO_LEFT_BY_FRAME                      30102
TAVRO_COMMAND(CMD_CURSOR_TO_LEFT_BY_FRAME, L"CursorTo.LeftByFrame")
#define CMD_CURSOR_TO_LEFT_BY_FRAME_EXTEND               30103  // the same, extending the time selection
TAVRO_COMMAND(CMD_CURSOR_TO_LEFT_BY_FRAME_EXTEND, nullptr)
#define CMD_CURSOR_TO_RIGHT_BY_PIXEL                     30104
TAVRO_COMMAND(CMD_CURSOR_TO_RIGHT_BY_PIXEL, L"CursorTo.RightByPixel")
#define CMD_CURSOR_TO_RIGHT_BY_PIXEL_EXTEND              30105  // the same, extending the time selection
TAVRO_COMMAND(CMD_CURSOR_TO_RIGHT_BY_PIXEL_EXTEND, nullptr)
#define CMD_CURSOR_TO_RIGHT_BY_FRAME                     30106
TAVRO_COMMAND(CMD_CURSOR_TO_RIGHT_BY_FRAME, L"CursorTo.RightByFrame")
#define CMD_CURSOR_TO_RIGHT_BY_FRAME_EXTEND              30107  // the same, extending the time selection
TAVRO_COMMAND(CMD_CURSOR_TO_RIGHT_BY_FRAME_EXTEND, nullptr)
#define CMD_CURSOR_TO_LEFT_BY_GRID                       30108
TAVRO_COMMAND(CMD_CURSOR_TO_LEFT_BY_GRID, L"CursorTo.LeftByGrid")
// Left and right by grid:
#define CMD_CURSOR_BY_GRID_FIRST                         CMD_CURSOR_TO_LEFT_BY_GRID
#define CMD_CURSOR_BY_GRID_LAST                          CMD_CURSOR_TO_RIGHT_BY_GRID_EXTEND
TAVRO_COMMAND_RANGE(CMD_CURSOR_BY_GRID_FIRST, CMD_CURSOR_BY_GRID_LAST, nullptr)
#define CMD_CURSOR_TO_LEFT_BY_GRID_EXTEND                30109  // the same, extending the time selection
TAVRO_COMMAND(CMD_CURSOR_TO_LEFT_BY_GRID_EXTEND, nullptr)
#define CMD_CURSOR_TO_RIGHT_BY_GRID                      30110
TAVRO_COMMAND(CMD_CURSOR_TO_RIGHT_BY_GRID, L"CursorTo.RightByGrid")
#define CMD_CURSOR_TO_RIGHT_BY_GRID_EXTEND               30111  // the same, extending the time selection
TAVRO_COMMAND(CMD_CURSOR_TO_RIGHT_BY_GRID_EXTEND, nullptr)
#define CMD_CURSOR_TO_HOME                               30112
TAVRO_COMMAND(CMD_CURSOR_TO_HOME, L"CursorTo.Home")
// Home and end:
#define CMD_CURSOR_TO_HOME_OR_END_FIRST                  CMD_CURSOR_TO_HOME
#define CMD_CURSOR_TO_HOME_OR_END_LAST                   CMD_CURSOR_TO_END_EXTEND
TAVRO_COMMAND_RANGE(CMD_CURSOR_TO_HOME_OR_END_FIRST, CMD_CURSOR_TO_HOME_OR_END_LAST, nullptr)
#define CMD_CURSOR_TO_HOME_EXTEND                        30113  // the same, extending the time selection
TAVRO_COMMAND(CMD_CURSOR_TO_HOME_EXTEND, nullptr)
#define CMD_CURSOR_TO_END                                30114
TAVRO_COMMAND(CMD_CURSOR_TO_END, L"CursorTo.End")
#define CMD_CURSOR_TO_END_EXTEND                         30115  // the same, extending the time selection
TAVRO_COMMAND(CMD_CURSOR_TO_END_EXTEND, nullptr)
#define CMD_CURSOR_TO_LOOP_HOME                          30116
TAVRO_COMMAND(CMD_CURSOR_TO_LOOP_HOME, L"CursorTo.LoopHome")
// Loop start and end:
#define CMD_CURSOR_TO_LOOP_EDGE_FIRST                    CMD_CURSOR_TO_LOOP_HOME
#define CMD_CURSOR_TO_LOOP_EDGE_LAST                     CMD_CURSOR_TO_LOOP_END_EXTEND
TAVRO_COMMAND_RANGE(CMD_CURSOR_TO_LOOP_EDGE_FIRST, CMD_CURSOR_TO_LOOP_EDGE_LAST, nullptr)
#define CMD_CURSOR_TO_LOOP_HOME_EXTEND                   30117  // the same, extending the time selection
TAVRO_COMMAND(CMD_CURSOR_TO_LOOP_HOME_EXTEND, nullptr)
#define CMD_CURSOR_TO_LOOP_END                           30118
TAVRO_COMMAND(CMD_CURSOR_TO_LOOP_END, L"CursorTo.LoopEnd")
#define CMD_CURSOR_TO_LOOP_END_EXTEND                    30119  // the same, extending the time selection
TAVRO_COMMAND(CMD_CURSOR_TO_LOOP_END_EXTEND, nullptr)
#define CMD_CURSOR_TO_LEFT_BY_MARKER                     30120
TAVRO_COMMAND(CMD_CURSOR_TO_LEFT_BY_MARKER, L"CursorTo.LeftByMarker")
// Left and right by marker:
#define CMD_CURSOR_BY_MARKER_FIRST                       CMD_CURSOR_TO_LEFT_BY_MARKER
#define CMD_CURSOR_BY_MARKER_LAST                        CMD_CURSOR_TO_RIGHT_BY_MARKER_EXTEND
TAVRO_COMMAND_RANGE(CMD_CURSOR_BY_MARKER_FIRST, CMD_CURSOR_BY_MARKER_LAST, nullptr)
#define CMD_CURSOR_TO_LEFT_BY_MARKER_EXTEND              30121  // the same, extending the time selection
TAVRO_COMMAND(CMD_CURSOR_TO_LEFT_BY_MARKER_EXTEND, nullptr)
#define CMD_CURSOR_TO_RIGHT_BY_MARKER                    30122
TAVRO_COMMAND(CMD_CURSOR_TO_RIGHT_BY_MARKER, L"CursorTo.RightByMarker")
#define CMD_CURSOR_TO_RIGHT_BY_MARKER_EXTEND             30123  // the same, extending the time selection
TAVRO_COMMAND(CMD_CURSOR_TO_RIGHT_BY_MARKER_EXTEND, nullptr)
#define CMD_CURSOR_TO_LEFT_BY_EDIT                       30124
TAVRO_COMMAND(CMD_CURSOR_TO_LEFT_BY_EDIT, L"CursorTo.LeftByEdit")
// Left and right by edit point:
#define CMD_CURSOR_BY_EDIT_FIRST                         CMD_CURSOR_TO_LEFT_BY_EDIT
#define CMD_CURSOR_BY_EDIT_LAST                          CMD_CURSOR_TO_RIGHT_BY_EDIT_EXTEND
TAVRO_COMMAND_RANGE(CMD_CURSOR_BY_EDIT_FIRST, CMD_CURSOR_BY_EDIT_LAST, nullptr)
#define CMD_CURSOR_TO_LEFT_BY_EDIT_EXTEND                30125  // the same, extending the time selection
TAVRO_COMMAND(CMD_CURSOR_TO_LEFT_BY_EDIT_EXTEND, nullptr)
#define CMD_CURSOR_TO_RIGHT_BY_EDIT                      30126
TAVRO_COMMAND(CMD_CURSOR_TO_RIGHT_BY_EDIT, L"CursorTo.RightByEdit")
#define CMD_CURSOR_TO_RIGHT_BY_EDIT_EXTEND               30127  // the same, extending the time selection
TAVRO_COMMAND(CMD_CURSOR_TO_RIGHT_BY_EDIT_EXTEND, nullptr)
#define CMD_CURSOR_TO_LEFT_BY_CD_TRACK                   30128
TAVRO_COMMAND(CMD_CURSOR_TO_LEFT_BY_CD_TRACK, L"CursorTo.LeftByCDTrack")
// Left and right by CD track:
#define CMD_CURSOR_BY_CD_TRACK_FIRST                     CMD_CURSOR_TO_LEFT_BY_CD_TRACK
#define CMD_CURSOR_BY_CD_TRACK_LAST                      CMD_CURSOR_TO_RIGHT_BY_CD_TRACK_EXTEND
TAVRO_COMMAND_RANGE(CMD_CURSOR_BY_CD_TRACK_FIRST, CMD_CURSOR_BY_CD_TRACK_LAST, nullptr)
#define CMD_CURSOR_TO_LEFT_BY_CD_TRACK_EXTEND            30129  // the same, extending the time selection
TAVRO_COMMAND(CMD_CURSOR_TO_LEFT_BY_CD_TRACK_EXTEND, nullptr)
#define CMD_CURSOR_TO_RIGHT_BY_CD_TRACK                  30130
TAVRO_COMMAND(CMD_CURSOR_TO_RIGHT_BY_CD_TRACK, L"CursorTo.RightByCDTrack")
#define CMD_CURSOR_TO_RIGHT_BY_CD_TRACK_EXTEND           30131  // the same, extending the time selection
TAVRO_COMMAND(CMD_CURSOR_TO_RIGHT_BY_CD_TRACK_EXTEND, nullptr)
#define CMD_CURSOR_TO_LEFT_BY_CD_INDEX                   30138
TAVRO_COMMAND(CMD_CURSOR_TO_LEFT_BY_CD_INDEX, L"CursorTo.LeftByCDIndex")
// Left and right by CD index:
#define CMD_CURSOR_BY_CD_INDEX_FIRST                     CMD_CURSOR_TO_LEFT_BY_CD_INDEX
#define CMD_CURSOR_BY_CD_INDEX_LAST                      CMD_CURSOR_TO_RIGHT_BY_CD_INDEX_EXTEND
TAVRO_COMMAND_RANGE(CMD_CURSOR_BY_CD_INDEX_FIRST, CMD_CURSOR_BY_CD_INDEX_LAST, nullptr)
#define CMD_CURSOR_TO_LEFT_BY_CD_INDEX_EXTEND            30139  // the same, extending the time selection
TAVRO_COMMAND(CMD_CURSOR_TO_LEFT_BY_CD_INDEX_EXTEND, nullptr)
#define CMD_CURSOR_TO_RIGHT_BY_CD_INDEX                  30140
TAVRO_COMMAND(CMD_CURSOR_TO_RIGHT_BY_CD_INDEX, L"CursorTo.RightByCDIndex")
#define CMD_CURSOR_TO_RIGHT_BY_CD_INDEX_EXTEND           30141  // the same, extending the time selection
TAVRO_COMMAND(CMD_CURSOR_TO_RIGHT_BY_CD_INDEX_EXTEND, nullptr)
#define CMD_CURSOR_TO_CENTER                             30142
TAVRO_COMMAND(CMD_CURSOR_TO_CENTER, L"CursorTo.Center")
#define CMD_CURSOR_TO_MARKER_0                           30144
TAVRO_COMMAND(CMD_CURSOR_TO_MARKER_0, L"CursorTo.Marker0")
// Markers 0 to 9:
#define CMD_CURSOR_TO_MARKER_FIRST                       CMD_CURSOR_TO_MARKER_0
#define CMD_CURSOR_TO_MARKER_LAST                        CMD_CURSOR_TO_MARKER_9
TAVRO_COMMAND_RANGE(CMD_CURSOR_TO_MARKER_FIRST, CMD_CURSOR_TO_MARKER_LAST, nullptr)
#define CMD_CURSOR_TO_MARKER_1                           30145
TAVRO_COMMAND(CMD_CURSOR_TO_MARKER_1, L"CursorTo.Marker1")
#define CMD_CURSOR_TO_MARKER_2                           30146
TAVRO_COMMAND(CMD_CURSOR_TO_MARKER_2, L"CursorTo.Marker2")
#define CMD_CURSOR_TO_MARKER_3                           30147
TAVRO_COMMAND(CMD_CURSOR_TO_MARKER_3, L"CursorTo.Marker3")
#define CMD_CURSOR_TO_MARKER_4                           30148
TAVRO_COMMAND(CMD_CURSOR_TO_MARKER_4, L"CursorTo.Marker4")
#define CMD_CURSOR_TO_MARKER_5                           30149
TAVRO_COMMAND(CMD_CURSOR_TO_MARKER_5, L"CursorTo.Marker5")
#define CMD_CURSOR_TO_MARKER_6                           30150
TAVRO_COMMAND(CMD_CURSOR_TO_MARKER_6, L"CursorTo.Marker6")
#define CMD_CURSOR_TO_MARKER_7                           30151
TAVRO_COMMAND(CMD_CURSOR_TO_MARKER_7, L"CursorTo.Marker7")
#define CMD_CURSOR_TO_MARKER_8                           30152
TAVRO_COMMAND(CMD_CURSOR_TO_MARKER_8, L"CursorTo.Marker8")
#define CMD_CURSOR_TO_MARKER_9                           30153
TAVRO_COMMAND(CMD_CURSOR_TO_MARKER_9, L"CursorTo.Marker9")

// ---- The timeline's keys: selection, focus, zoom, nudges, shuttle, events and tracks
#define CMD_TRACK_VIEW_TRACK_CREATE_TRACK_GROUP          2260
TAVRO_COMMAND(CMD_TRACK_VIEW_TRACK_CREATE_TRACK_GROUP, L"TrackView.Track.CreateTrackGroup")
#define CMD_TRACK_VIEW_TRACK_REMOVE_FROM_TRACK_GROUP     2261
TAVRO_COMMAND(CMD_TRACK_VIEW_TRACK_REMOVE_FROM_TRACK_GROUP, L"TrackView.Track.RemoveFromTrackGroup")
#define CMD_TRACK_VIEW_TRACK_COLLAPSE_TRACK_GROUP        2264
TAVRO_COMMAND(CMD_TRACK_VIEW_TRACK_COLLAPSE_TRACK_GROUP, L"TrackView.Track.CollapseTrackGroup")
#define CMD_TRACK_VIEW_TRACK_EXPAND_TRACK_GROUP          2265
TAVRO_COMMAND(CMD_TRACK_VIEW_TRACK_EXPAND_TRACK_GROUP, L"TrackView.Track.ExpandTrackGroup")
#define CMD_TRACK_VIEW_TRACK_RENAME_TRACK_GROUP          2266
TAVRO_COMMAND(CMD_TRACK_VIEW_TRACK_RENAME_TRACK_GROUP, L"TrackView.Track.RenameTrackGroup")
#define CMD_TRACK_VIEW_SELECT_MARK_IN                    30001
TAVRO_COMMAND(CMD_TRACK_VIEW_SELECT_MARK_IN, L"TrackView.Select.MarkIn")
#define CMD_TRACK_VIEW_SELECT_MARK_OUT                   30002
TAVRO_COMMAND(CMD_TRACK_VIEW_SELECT_MARK_OUT, L"TrackView.Select.MarkOut")
#define CMD_TRACK_VIEW_FOCUS_TO_NEXT                     30003
TAVRO_COMMAND(CMD_TRACK_VIEW_FOCUS_TO_NEXT, L"TrackView.FocusToNext")
#define CMD_TRACK_VIEW_FOCUS_TO_PREV                     30004
TAVRO_COMMAND(CMD_TRACK_VIEW_FOCUS_TO_PREV, L"TrackView.FocusToPrev")
#define CMD_TRACK_VIEW_SELECT_SWAP_CURSOR                30143
TAVRO_COMMAND(CMD_TRACK_VIEW_SELECT_SWAP_CURSOR, L"TrackView.Select.SwapCursor")
#define CMD_TRACK_VIEW_ZOOM_MIN_TRACK_HEIGHT             30154
TAVRO_COMMAND(CMD_TRACK_VIEW_ZOOM_MIN_TRACK_HEIGHT, L"TrackView.Zoom.MinTrackHeight")
#define CMD_TRACK_VIEW_ZOOM_MAX_TRACK_HEIGHT             30155
TAVRO_COMMAND(CMD_TRACK_VIEW_ZOOM_MAX_TRACK_HEIGHT, L"TrackView.Zoom.MaxTrackHeight")
#define CMD_TRACK_VIEW_ZOOM_DEFAULT_TRACK_HEIGHT         30156
TAVRO_COMMAND(CMD_TRACK_VIEW_ZOOM_DEFAULT_TRACK_HEIGHT, L"TrackView.Zoom.DefaultTrackHeight")
#define CMD_TRACK_VIEW_ZOOM_LESS_TRACK_HEIGHT            30159
TAVRO_COMMAND(CMD_TRACK_VIEW_ZOOM_LESS_TRACK_HEIGHT, L"TrackView.Zoom.LessTrackHeight")
#define CMD_TRACK_VIEW_ZOOM_LESS_TRACK_HEIGHT_BY_1       30160
TAVRO_COMMAND(CMD_TRACK_VIEW_ZOOM_LESS_TRACK_HEIGHT_BY_1, L"TrackView.Zoom.LessTrackHeightBy1")
#define CMD_TRACK_VIEW_ZOOM_MORE_TRACK_HEIGHT            30161
TAVRO_COMMAND(CMD_TRACK_VIEW_ZOOM_MORE_TRACK_HEIGHT, L"TrackView.Zoom.MoreTrackHeight")
#define CMD_TRACK_VIEW_ZOOM_MORE_TRACK_HEIGHT_BY_1       30162
TAVRO_COMMAND(CMD_TRACK_VIEW_ZOOM_MORE_TRACK_HEIGHT_BY_1, L"TrackView.Zoom.MoreTrackHeightBy1")
#define CMD_TRACK_VIEW_EXIT_EVENT_TRIM_MODE              30163
TAVRO_COMMAND(CMD_TRACK_VIEW_EXIT_EVENT_TRIM_MODE, L"TrackView.ExitEventTrimMode")
#define CMD_TRACK_VIEW_NUDGE_LEFT_BY_PIXELS              30164
TAVRO_COMMAND(CMD_TRACK_VIEW_NUDGE_LEFT_BY_PIXELS, L"TrackView.Nudge.LeftByPixels")
#define CMD_TRACK_VIEW_NUDGE_LEFT_BY_FRAMES              30165
TAVRO_COMMAND(CMD_TRACK_VIEW_NUDGE_LEFT_BY_FRAMES, L"TrackView.Nudge.LeftByFrames")
#define CMD_TRACK_VIEW_NUDGE_RIGHT_BY_PIXELS             30170
TAVRO_COMMAND(CMD_TRACK_VIEW_NUDGE_RIGHT_BY_PIXELS, L"TrackView.Nudge.RightByPixels")
#define CMD_TRACK_VIEW_NUDGE_RIGHT_BY_FRAMES             30171
TAVRO_COMMAND(CMD_TRACK_VIEW_NUDGE_RIGHT_BY_FRAMES, L"TrackView.Nudge.RightByFrames")
#define CMD_TRACK_VIEW_NUDGE_DOWN                        30172
TAVRO_COMMAND(CMD_TRACK_VIEW_NUDGE_DOWN, L"TrackView.Nudge.Down")
#define CMD_TRACK_VIEW_NUDGE_UP                          30173
TAVRO_COMMAND(CMD_TRACK_VIEW_NUDGE_UP, L"TrackView.Nudge.Up")
#define CMD_TRACK_VIEW_TRACK_CURSOR_TO_0                 30174
TAVRO_COMMAND(CMD_TRACK_VIEW_TRACK_CURSOR_TO_0, L"TrackView.Track.CursorTo0")
// Focus to track 0 to 9:
#define CMD_TRACK_VIEW_TRACK_CURSOR_TO_FIRST             CMD_TRACK_VIEW_TRACK_CURSOR_TO_0
#define CMD_TRACK_VIEW_TRACK_CURSOR_TO_LAST              CMD_TRACK_VIEW_TRACK_CURSOR_TO_9
TAVRO_COMMAND_RANGE(CMD_TRACK_VIEW_TRACK_CURSOR_TO_FIRST, CMD_TRACK_VIEW_TRACK_CURSOR_TO_LAST, nullptr)
#define CMD_TRACK_VIEW_TRACK_CURSOR_TO_1                 30175
TAVRO_COMMAND(CMD_TRACK_VIEW_TRACK_CURSOR_TO_1, L"TrackView.Track.CursorTo1")
#define CMD_TRACK_VIEW_TRACK_CURSOR_TO_2                 30176
TAVRO_COMMAND(CMD_TRACK_VIEW_TRACK_CURSOR_TO_2, L"TrackView.Track.CursorTo2")
#define CMD_TRACK_VIEW_TRACK_CURSOR_TO_3                 30177
TAVRO_COMMAND(CMD_TRACK_VIEW_TRACK_CURSOR_TO_3, L"TrackView.Track.CursorTo3")
#define CMD_TRACK_VIEW_TRACK_CURSOR_TO_4                 30178
TAVRO_COMMAND(CMD_TRACK_VIEW_TRACK_CURSOR_TO_4, L"TrackView.Track.CursorTo4")
#define CMD_TRACK_VIEW_TRACK_CURSOR_TO_5                 30179
TAVRO_COMMAND(CMD_TRACK_VIEW_TRACK_CURSOR_TO_5, L"TrackView.Track.CursorTo5")
#define CMD_TRACK_VIEW_TRACK_CURSOR_TO_6                 30180
TAVRO_COMMAND(CMD_TRACK_VIEW_TRACK_CURSOR_TO_6, L"TrackView.Track.CursorTo6")
#define CMD_TRACK_VIEW_TRACK_CURSOR_TO_7                 30181
TAVRO_COMMAND(CMD_TRACK_VIEW_TRACK_CURSOR_TO_7, L"TrackView.Track.CursorTo7")
#define CMD_TRACK_VIEW_TRACK_CURSOR_TO_8                 30182
TAVRO_COMMAND(CMD_TRACK_VIEW_TRACK_CURSOR_TO_8, L"TrackView.Track.CursorTo8")
#define CMD_TRACK_VIEW_TRACK_CURSOR_TO_9                 30183
TAVRO_COMMAND(CMD_TRACK_VIEW_TRACK_CURSOR_TO_9, L"TrackView.Track.CursorTo9")
#define CMD_TRACK_VIEW_TRACK_CURSOR_UP                   30184
TAVRO_COMMAND(CMD_TRACK_VIEW_TRACK_CURSOR_UP, L"TrackView.Track.CursorUp")
#define CMD_TRACK_VIEW_TRACK_CURSOR_UP_EXTEND            30185  // the same, extending the track selection
TAVRO_COMMAND(CMD_TRACK_VIEW_TRACK_CURSOR_UP_EXTEND, nullptr)
#define CMD_TRACK_VIEW_TRACK_CURSOR_DOWN                 30186
TAVRO_COMMAND(CMD_TRACK_VIEW_TRACK_CURSOR_DOWN, L"TrackView.Track.CursorDown")
#define CMD_TRACK_VIEW_TRACK_CURSOR_DOWN_EXTEND          30187  // the same, extending the track selection
TAVRO_COMMAND(CMD_TRACK_VIEW_TRACK_CURSOR_DOWN_EXTEND, nullptr)
#define CMD_TRACK_VIEW_TRACK_CURSOR_HOME                 30188
TAVRO_COMMAND(CMD_TRACK_VIEW_TRACK_CURSOR_HOME, L"TrackView.Track.CursorHome")
#define CMD_TRACK_VIEW_TRACK_CURSOR_HOME_EXTEND          30189  // the same, extending the track selection
TAVRO_COMMAND(CMD_TRACK_VIEW_TRACK_CURSOR_HOME_EXTEND, nullptr)
#define CMD_TRACK_VIEW_TRACK_CURSOR_END                  30190
TAVRO_COMMAND(CMD_TRACK_VIEW_TRACK_CURSOR_END, L"TrackView.Track.CursorEnd")
#define CMD_TRACK_VIEW_TRACK_CURSOR_END_EXTEND           30191  // the same, extending the track selection
TAVRO_COMMAND(CMD_TRACK_VIEW_TRACK_CURSOR_END_EXTEND, nullptr)
#define CMD_TRACK_VIEW_TRACK_CURSOR_PAGE_UP              30192
TAVRO_COMMAND(CMD_TRACK_VIEW_TRACK_CURSOR_PAGE_UP, L"TrackView.Track.CursorPageUp")
#define CMD_TRACK_VIEW_TRACK_CURSOR_PAGE_UP_EXTEND       30193  // the same, extending the track selection
TAVRO_COMMAND(CMD_TRACK_VIEW_TRACK_CURSOR_PAGE_UP_EXTEND, nullptr)
#define CMD_TRACK_VIEW_TRACK_CURSOR_PAGE_DOWN            30194
TAVRO_COMMAND(CMD_TRACK_VIEW_TRACK_CURSOR_PAGE_DOWN, L"TrackView.Track.CursorPageDown")
#define CMD_TRACK_VIEW_TRACK_CURSOR_PAGE_DOWN_EXTEND     30195  // the same, extending the track selection
TAVRO_COMMAND(CMD_TRACK_VIEW_TRACK_CURSOR_PAGE_DOWN_EXTEND, nullptr)
#define CMD_TRACK_VIEW_TRACK_PAN_NUM_1                   30201
TAVRO_COMMAND(CMD_TRACK_VIEW_TRACK_PAN_NUM_1, L"TrackView.Track.PanNum1")
// Pan by the number pad, 1 to 9:
#define CMD_TRACK_VIEW_TRACK_PAN_NUM_FIRST               CMD_TRACK_VIEW_TRACK_PAN_NUM_1
#define CMD_TRACK_VIEW_TRACK_PAN_NUM_LAST                CMD_TRACK_VIEW_TRACK_PAN_NUM_9
TAVRO_COMMAND_RANGE(CMD_TRACK_VIEW_TRACK_PAN_NUM_FIRST, CMD_TRACK_VIEW_TRACK_PAN_NUM_LAST, nullptr)
#define CMD_TRACK_VIEW_TRACK_PAN_NUM_2                   30202
TAVRO_COMMAND(CMD_TRACK_VIEW_TRACK_PAN_NUM_2, L"TrackView.Track.PanNum2")
#define CMD_TRACK_VIEW_TRACK_PAN_NUM_3                   30203
TAVRO_COMMAND(CMD_TRACK_VIEW_TRACK_PAN_NUM_3, L"TrackView.Track.PanNum3")
#define CMD_TRACK_VIEW_TRACK_PAN_NUM_4                   30204
TAVRO_COMMAND(CMD_TRACK_VIEW_TRACK_PAN_NUM_4, L"TrackView.Track.PanNum4")
#define CMD_TRACK_VIEW_TRACK_PAN_NUM_5                   30205
TAVRO_COMMAND(CMD_TRACK_VIEW_TRACK_PAN_NUM_5, L"TrackView.Track.PanNum5")
#define CMD_TRACK_VIEW_TRACK_PAN_NUM_6                   30206
TAVRO_COMMAND(CMD_TRACK_VIEW_TRACK_PAN_NUM_6, L"TrackView.Track.PanNum6")
#define CMD_TRACK_VIEW_TRACK_PAN_NUM_7                   30207
TAVRO_COMMAND(CMD_TRACK_VIEW_TRACK_PAN_NUM_7, L"TrackView.Track.PanNum7")
#define CMD_TRACK_VIEW_TRACK_PAN_NUM_8                   30208
TAVRO_COMMAND(CMD_TRACK_VIEW_TRACK_PAN_NUM_8, L"TrackView.Track.PanNum8")
#define CMD_TRACK_VIEW_TRACK_PAN_NUM_9                   30209
TAVRO_COMMAND(CMD_TRACK_VIEW_TRACK_PAN_NUM_9, L"TrackView.Track.PanNum9")
#define CMD_TRACK_VIEW_TRACK_VOLUME_DOWN                 30210
TAVRO_COMMAND(CMD_TRACK_VIEW_TRACK_VOLUME_DOWN, L"TrackView.Track.VolumeDown")
#define CMD_TRACK_VIEW_TRACK_VOLUME_UP                   30211
TAVRO_COMMAND(CMD_TRACK_VIEW_TRACK_VOLUME_UP, L"TrackView.Track.VolumeUp")
#define CMD_TRACK_VIEW_TRACK_PAN_LEFT                    30212
TAVRO_COMMAND(CMD_TRACK_VIEW_TRACK_PAN_LEFT, L"TrackView.Track.PanLeft")
#define CMD_TRACK_VIEW_TRACK_PAN_RIGHT                   30213
TAVRO_COMMAND(CMD_TRACK_VIEW_TRACK_PAN_RIGHT, L"TrackView.Track.PanRight")
#define CMD_TRACK_VIEW_SHUTTLE_STOP                      31030
TAVRO_COMMAND(CMD_TRACK_VIEW_SHUTTLE_STOP, L"TrackView.Shuttle.Stop")
#define CMD_TRACK_VIEW_SHUTTLE_JOG_REVERSE               31031
TAVRO_COMMAND(CMD_TRACK_VIEW_SHUTTLE_JOG_REVERSE, L"TrackView.Shuttle.JogReverse")
#define CMD_TRACK_VIEW_SHUTTLE_JOG_FORWARD               31032
TAVRO_COMMAND(CMD_TRACK_VIEW_SHUTTLE_JOG_FORWARD, L"TrackView.Shuttle.JogForward")
#define CMD_TRACK_VIEW_SHUTTLE_STEP_REVERSE_0            31040
TAVRO_COMMAND(CMD_TRACK_VIEW_SHUTTLE_STEP_REVERSE_0, L"TrackView.Shuttle.StepReverse0")
// Shuttle reverse speeds 0 to 9:
#define CMD_TRACK_VIEW_SHUTTLE_STEP_REVERSE_FIRST        CMD_TRACK_VIEW_SHUTTLE_STEP_REVERSE_0
#define CMD_TRACK_VIEW_SHUTTLE_STEP_REVERSE_LAST         CMD_TRACK_VIEW_SHUTTLE_STEP_REVERSE_9
TAVRO_COMMAND_RANGE(CMD_TRACK_VIEW_SHUTTLE_STEP_REVERSE_FIRST, CMD_TRACK_VIEW_SHUTTLE_STEP_REVERSE_LAST, nullptr)
#define CMD_TRACK_VIEW_SHUTTLE_STEP_REVERSE_1            31041
TAVRO_COMMAND(CMD_TRACK_VIEW_SHUTTLE_STEP_REVERSE_1, L"TrackView.Shuttle.StepReverse1")
#define CMD_TRACK_VIEW_SHUTTLE_STEP_REVERSE_2            31042
TAVRO_COMMAND(CMD_TRACK_VIEW_SHUTTLE_STEP_REVERSE_2, L"TrackView.Shuttle.StepReverse2")
#define CMD_TRACK_VIEW_SHUTTLE_STEP_REVERSE_3            31043
TAVRO_COMMAND(CMD_TRACK_VIEW_SHUTTLE_STEP_REVERSE_3, L"TrackView.Shuttle.StepReverse3")
#define CMD_TRACK_VIEW_SHUTTLE_STEP_REVERSE_4            31044
TAVRO_COMMAND(CMD_TRACK_VIEW_SHUTTLE_STEP_REVERSE_4, L"TrackView.Shuttle.StepReverse4")
#define CMD_TRACK_VIEW_SHUTTLE_STEP_REVERSE_5            31045
TAVRO_COMMAND(CMD_TRACK_VIEW_SHUTTLE_STEP_REVERSE_5, L"TrackView.Shuttle.StepReverse5")
#define CMD_TRACK_VIEW_SHUTTLE_STEP_REVERSE_6            31046
TAVRO_COMMAND(CMD_TRACK_VIEW_SHUTTLE_STEP_REVERSE_6, L"TrackView.Shuttle.StepReverse6")
#define CMD_TRACK_VIEW_SHUTTLE_STEP_REVERSE_7            31047
TAVRO_COMMAND(CMD_TRACK_VIEW_SHUTTLE_STEP_REVERSE_7, L"TrackView.Shuttle.StepReverse7")
#define CMD_TRACK_VIEW_SHUTTLE_STEP_REVERSE_8            31048
TAVRO_COMMAND(CMD_TRACK_VIEW_SHUTTLE_STEP_REVERSE_8, L"TrackView.Shuttle.StepReverse8")
#define CMD_TRACK_VIEW_SHUTTLE_STEP_REVERSE_9            31049
TAVRO_COMMAND(CMD_TRACK_VIEW_SHUTTLE_STEP_REVERSE_9, L"TrackView.Shuttle.StepReverse9")
#define CMD_TRACK_VIEW_SHUTTLE_STEP_FORWARD_0            31050
TAVRO_COMMAND(CMD_TRACK_VIEW_SHUTTLE_STEP_FORWARD_0, L"TrackView.Shuttle.StepForward0")
// Shuttle forward speeds 0 to 9:
#define CMD_TRACK_VIEW_SHUTTLE_STEP_FORWARD_FIRST        CMD_TRACK_VIEW_SHUTTLE_STEP_FORWARD_0
#define CMD_TRACK_VIEW_SHUTTLE_STEP_FORWARD_LAST         CMD_TRACK_VIEW_SHUTTLE_STEP_FORWARD_9
TAVRO_COMMAND_RANGE(CMD_TRACK_VIEW_SHUTTLE_STEP_FORWARD_FIRST, CMD_TRACK_VIEW_SHUTTLE_STEP_FORWARD_LAST, nullptr)
#define CMD_TRACK_VIEW_SHUTTLE_STEP_FORWARD_1            31051
TAVRO_COMMAND(CMD_TRACK_VIEW_SHUTTLE_STEP_FORWARD_1, L"TrackView.Shuttle.StepForward1")
#define CMD_TRACK_VIEW_SHUTTLE_STEP_FORWARD_2            31052
TAVRO_COMMAND(CMD_TRACK_VIEW_SHUTTLE_STEP_FORWARD_2, L"TrackView.Shuttle.StepForward2")
#define CMD_TRACK_VIEW_SHUTTLE_STEP_FORWARD_3            31053
TAVRO_COMMAND(CMD_TRACK_VIEW_SHUTTLE_STEP_FORWARD_3, L"TrackView.Shuttle.StepForward3")
#define CMD_TRACK_VIEW_SHUTTLE_STEP_FORWARD_4            31054
TAVRO_COMMAND(CMD_TRACK_VIEW_SHUTTLE_STEP_FORWARD_4, L"TrackView.Shuttle.StepForward4")
#define CMD_TRACK_VIEW_SHUTTLE_STEP_FORWARD_5            31055
TAVRO_COMMAND(CMD_TRACK_VIEW_SHUTTLE_STEP_FORWARD_5, L"TrackView.Shuttle.StepForward5")
#define CMD_TRACK_VIEW_SHUTTLE_STEP_FORWARD_6            31056
TAVRO_COMMAND(CMD_TRACK_VIEW_SHUTTLE_STEP_FORWARD_6, L"TrackView.Shuttle.StepForward6")
#define CMD_TRACK_VIEW_SHUTTLE_STEP_FORWARD_7            31057
TAVRO_COMMAND(CMD_TRACK_VIEW_SHUTTLE_STEP_FORWARD_7, L"TrackView.Shuttle.StepForward7")
#define CMD_TRACK_VIEW_SHUTTLE_STEP_FORWARD_8            31058
TAVRO_COMMAND(CMD_TRACK_VIEW_SHUTTLE_STEP_FORWARD_8, L"TrackView.Shuttle.StepForward8")
#define CMD_TRACK_VIEW_SHUTTLE_STEP_FORWARD_9            31059
TAVRO_COMMAND(CMD_TRACK_VIEW_SHUTTLE_STEP_FORWARD_9, L"TrackView.Shuttle.StepForward9")
#define CMD_TRACK_VIEW_TRACK_EDIT_TO_PLAY_CURSOR         31060
TAVRO_COMMAND(CMD_TRACK_VIEW_TRACK_EDIT_TO_PLAY_CURSOR, L"TrackView.Track.EditToPlayCursor")
#define CMD_TRACK_VIEW_REFRESH                           32144
TAVRO_COMMAND(CMD_TRACK_VIEW_REFRESH, L"TrackView.Refresh")
#define CMD_TRACK_VIEW_EVENT_SELECT_IN_MEDIA_POOL        32317
TAVRO_COMMAND(CMD_TRACK_VIEW_EVENT_SELECT_IN_MEDIA_POOL, L"TrackView.Event.SelectInMediaPool")
#define CMD_TRACK_VIEW_EVENT_OPEN_IN_TRIMMER             32325
TAVRO_COMMAND(CMD_TRACK_VIEW_EVENT_OPEN_IN_TRIMMER, L"TrackView.Event.OpenInTrimmer")
#define CMD_TRACK_VIEW_EVENT_OPEN_PARENT_IN_TRIMMER      32329
TAVRO_COMMAND(CMD_TRACK_VIEW_EVENT_OPEN_PARENT_IN_TRIMMER, L"TrackView.Event.OpenParentInTrimmer")
#define CMD_TRACK_VIEW_TRACK_TOGGLE_MUTE                 32373
TAVRO_COMMAND(CMD_TRACK_VIEW_TRACK_TOGGLE_MUTE, L"TrackView.Track.ToggleMute")
#define CMD_TRACK_VIEW_TRACK_TOGGLE_SOLO                 32374
TAVRO_COMMAND(CMD_TRACK_VIEW_TRACK_TOGGLE_SOLO, L"TrackView.Track.ToggleSolo")
#define CMD_TRACK_VIEW_TRACK_RENAME                      32379
TAVRO_COMMAND(CMD_TRACK_VIEW_TRACK_RENAME, L"TrackView.Track.Rename")
#define CMD_TRACK_VIEW_TRACK_SHOW_NEXT_FX_ENVELOPE       32393
TAVRO_COMMAND(CMD_TRACK_VIEW_TRACK_SHOW_NEXT_FX_ENVELOPE, L"TrackView.Track.ShowNextFxEnvelope")
#define CMD_TRACK_VIEW_TRACK_SHOW_PREV_FX_ENVELOPE       32394
TAVRO_COMMAND(CMD_TRACK_VIEW_TRACK_SHOW_PREV_FX_ENVELOPE, L"TrackView.Track.ShowPrevFxEnvelope")
#define CMD_TRACK_VIEW_SELECT_LOOP                       32495
TAVRO_COMMAND(CMD_TRACK_VIEW_SELECT_LOOP, L"TrackView.Select.Loop")
#define CMD_TRACK_VIEW_EVENT_PITCH_CENT_UP               32557
TAVRO_COMMAND(CMD_TRACK_VIEW_EVENT_PITCH_CENT_UP, L"TrackView.Event.PitchCentUp")
// Pitch: +1, -1, +100, -100, +400, -400, +1200, -1200 cents, reset:
#define CMD_TRACK_VIEW_EVENT_PITCH_FIRST                 CMD_TRACK_VIEW_EVENT_PITCH_CENT_UP
#define CMD_TRACK_VIEW_EVENT_PITCH_LAST                  CMD_TRACK_VIEW_EVENT_PITCH_RESET
TAVRO_COMMAND_RANGE(CMD_TRACK_VIEW_EVENT_PITCH_FIRST, CMD_TRACK_VIEW_EVENT_PITCH_LAST, nullptr)
#define CMD_TRACK_VIEW_EVENT_PITCH_CENT_DOWN             32558
TAVRO_COMMAND(CMD_TRACK_VIEW_EVENT_PITCH_CENT_DOWN, L"TrackView.Event.PitchCentDown")
#define CMD_TRACK_VIEW_EVENT_PITCH_SEMI_UP               32559
TAVRO_COMMAND(CMD_TRACK_VIEW_EVENT_PITCH_SEMI_UP, L"TrackView.Event.PitchSemiUp")
#define CMD_TRACK_VIEW_EVENT_PITCH_SEMI_DOWN             32560
TAVRO_COMMAND(CMD_TRACK_VIEW_EVENT_PITCH_SEMI_DOWN, L"TrackView.Event.PitchSemiDown")
#define CMD_TRACK_VIEW_EVENT_PITCH_THIRD_UP              32561
TAVRO_COMMAND(CMD_TRACK_VIEW_EVENT_PITCH_THIRD_UP, L"TrackView.Event.PitchThirdUp")
#define CMD_TRACK_VIEW_EVENT_PITCH_THIRD_DOWN            32562
TAVRO_COMMAND(CMD_TRACK_VIEW_EVENT_PITCH_THIRD_DOWN, L"TrackView.Event.PitchThirdDown")
#define CMD_TRACK_VIEW_EVENT_PITCH_OCTAVE_UP             32563
TAVRO_COMMAND(CMD_TRACK_VIEW_EVENT_PITCH_OCTAVE_UP, L"TrackView.Event.PitchOctaveUp")
#define CMD_TRACK_VIEW_EVENT_PITCH_OCTAVE_DOWN           32564
TAVRO_COMMAND(CMD_TRACK_VIEW_EVENT_PITCH_OCTAVE_DOWN, L"TrackView.Event.PitchOctaveDown")
#define CMD_TRACK_VIEW_EVENT_PITCH_RESET                 32565
TAVRO_COMMAND(CMD_TRACK_VIEW_EVENT_PITCH_RESET, L"TrackView.Event.PitchReset")
#define CMD_TRACK_VIEW_TRACK_SHOW_AUTOMATION_CONTROLS    32599
TAVRO_COMMAND(CMD_TRACK_VIEW_TRACK_SHOW_AUTOMATION_CONTROLS, L"TrackView.Track.ShowAutomationControls")
#define CMD_TRACK_VIEW_TRACK_TOGGLE_MUTE_EXCLUSIVE       33082
TAVRO_COMMAND(CMD_TRACK_VIEW_TRACK_TOGGLE_MUTE_EXCLUSIVE, L"TrackView.Track.ToggleMuteExclusive")
#define CMD_TRACK_VIEW_TRACK_TOGGLE_SOLO_EXCLUSIVE       33083
TAVRO_COMMAND(CMD_TRACK_VIEW_TRACK_TOGGLE_SOLO_EXCLUSIVE, L"TrackView.Track.ToggleSoloExclusive")
#define CMD_TRACK_VIEW_TRACK_TOGGLE_NON_AUTOMATED_MUTE   33084
TAVRO_COMMAND(CMD_TRACK_VIEW_TRACK_TOGGLE_NON_AUTOMATED_MUTE, L"TrackView.Track.ToggleNonAutomatedMute")
#define CMD_TRACK_VIEW_EVENT_EDIT_SOURCE_PROJECT         33088
TAVRO_COMMAND(CMD_TRACK_VIEW_EVENT_EDIT_SOURCE_PROJECT, L"TrackView.Event.EditSourceProject")
#define CMD_TRACK_VIEW_TRACK_AUTOMATION_OFF              44601
TAVRO_COMMAND(CMD_TRACK_VIEW_TRACK_AUTOMATION_OFF, L"TrackView.Track.AutomationOff")
#define CMD_TRACK_VIEW_TRACK_AUTOMATION_READ             44602
TAVRO_COMMAND(CMD_TRACK_VIEW_TRACK_AUTOMATION_READ, L"TrackView.Track.AutomationRead")
#define CMD_TRACK_VIEW_TRACK_AUTOMATION_TOUCH            44603
TAVRO_COMMAND(CMD_TRACK_VIEW_TRACK_AUTOMATION_TOUCH, L"TrackView.Track.AutomationTouch")
#define CMD_TRACK_VIEW_TRACK_AUTOMATION_LATCH            44604
TAVRO_COMMAND(CMD_TRACK_VIEW_TRACK_AUTOMATION_LATCH, L"TrackView.Track.AutomationLatch")
#define CMD_TRACK_VIEW_TRACK_INPUT_OFF                   44630
TAVRO_COMMAND(CMD_TRACK_VIEW_TRACK_INPUT_OFF, L"TrackView.Track.InputOff")
#define CMD_TRACK_VIEW_TRACK_INPUT_ON                    44631
TAVRO_COMMAND(CMD_TRACK_VIEW_TRACK_INPUT_ON, L"TrackView.Track.InputOn")
#define CMD_TRACK_VIEW_TRACK_INPUT_AUTO                  44632
TAVRO_COMMAND(CMD_TRACK_VIEW_TRACK_INPUT_AUTO, L"TrackView.Track.InputAuto")

// ---- Track motion
#define CMD_TRACK_MOTION_TOGGLE_OBJECT_SPACE             31901
TAVRO_COMMAND(CMD_TRACK_MOTION_TOGGLE_OBJECT_SPACE, nullptr)
#define CMD_TRACK_MOTION_TOGGLE_CONSTRAIN_X              31902
TAVRO_COMMAND(CMD_TRACK_MOTION_TOGGLE_CONSTRAIN_X, nullptr)
#define CMD_TRACK_MOTION_TOGGLE_CONSTRAIN_Y              31903
TAVRO_COMMAND(CMD_TRACK_MOTION_TOGGLE_CONSTRAIN_Y, nullptr)
#define CMD_TRACK_MOTION_TOGGLE_CONSTRAIN_Z              31904
TAVRO_COMMAND(CMD_TRACK_MOTION_TOGGLE_CONSTRAIN_Z, nullptr)
#define CMD_TRACK_MOTION_TOGGLE_CONSTRAIN_CENTER         31908
TAVRO_COMMAND(CMD_TRACK_MOTION_TOGGLE_CONSTRAIN_CENTER, nullptr)
#define CMD_TRACK_MOTION_TOGGLE_CONSTRAIN_ASPECT         31909
TAVRO_COMMAND(CMD_TRACK_MOTION_TOGGLE_CONSTRAIN_ASPECT, nullptr)
#define CMD_TRACK_MOTION_TOGGLE_CONSTRAIN_SCALE_X        31910
TAVRO_COMMAND(CMD_TRACK_MOTION_TOGGLE_CONSTRAIN_SCALE_X, nullptr)
#define CMD_TRACK_MOTION_TOGGLE_CONSTRAIN_SCALE_Y        31911
TAVRO_COMMAND(CMD_TRACK_MOTION_TOGGLE_CONSTRAIN_SCALE_Y, nullptr)
#define CMD_TRACK_MOTION_TOGGLE_CONSTRAIN_SCALE_Z        31912
TAVRO_COMMAND(CMD_TRACK_MOTION_TOGGLE_CONSTRAIN_SCALE_Z, nullptr)
#define CMD_TRACK_MOTION_TOGGLE_ENABLE_ROTATION          31914
TAVRO_COMMAND(CMD_TRACK_MOTION_TOGGLE_ENABLE_ROTATION, nullptr)
#define CMD_TRACK_MOTION_TOGGLE_ENABLE_SNAP              31925
TAVRO_COMMAND(CMD_TRACK_MOTION_TOGGLE_ENABLE_SNAP, nullptr)
#define CMD_TRACK_MOTION_3D_LAYOUT_1                     44614
TAVRO_COMMAND(CMD_TRACK_MOTION_3D_LAYOUT_1, nullptr)
#define CMD_TRACK_MOTION_3D_LAYOUT_2                     44615
TAVRO_COMMAND(CMD_TRACK_MOTION_3D_LAYOUT_2, nullptr)
#define CMD_TRACK_MOTION_3D_LAYOUT_3                     44616
TAVRO_COMMAND(CMD_TRACK_MOTION_3D_LAYOUT_3, nullptr)
#define CMD_TRACK_MOTION_3D_LAYOUT_4                     44617
TAVRO_COMMAND(CMD_TRACK_MOTION_3D_LAYOUT_4, nullptr)
#define CMD_TRACK_MOTION_3D_LAYOUT_5                     44618
TAVRO_COMMAND(CMD_TRACK_MOTION_3D_LAYOUT_5, nullptr)
#define CMD_TRACK_MOTION_3D_LAYOUT_6                     44619
TAVRO_COMMAND(CMD_TRACK_MOTION_3D_LAYOUT_6, nullptr)

// ---- Track headers and their menus
#define CMD_TRACK_GROUP_MUTE                             2267  // mute the track group
TAVRO_COMMAND(CMD_TRACK_GROUP_MUTE, nullptr)
#define CMD_TRACK_GROUP_SOLO                             2268  // solo the track group
TAVRO_COMMAND(CMD_TRACK_GROUP_SOLO, nullptr)
#define CMD_TRACK_GROUP_MENU                             2271  // the track group's menu
TAVRO_COMMAND(CMD_TRACK_GROUP_MENU, nullptr)
#define CMD_TRACK_DELETE                                 32372  // delete the track
TAVRO_COMMAND(CMD_TRACK_DELETE, nullptr)
#define CMD_TRACK_SWITCH_4                               32375  // track switch 0x4
TAVRO_COMMAND(CMD_TRACK_SWITCH_4, nullptr)
#define CMD_TRACK_SWITCH_8                               32376  // track switch 0x8
TAVRO_COMMAND(CMD_TRACK_SWITCH_8, nullptr)
#define CMD_TRACK_DUPLICATE                              32378  // duplicate the tracks
TAVRO_COMMAND(CMD_TRACK_DUPLICATE, nullptr)
#define CMD_TRACK_INVERT_PHASE                           32392  // invert the track's phase
TAVRO_COMMAND(CMD_TRACK_INVERT_PHASE, nullptr)
#define CMD_TRACK_FX_AUTOMATION_ENVELOPES                32395  // the header item that carries the FX automation menu
TAVRO_COMMAND(CMD_TRACK_FX_AUTOMATION_ENVELOPES, nullptr)
#define CMD_TRACK_DEFAULT_PROPERTIES                     32398  // the default track properties
TAVRO_COMMAND(CMD_TRACK_DEFAULT_PROPERTIES, nullptr)
#define CMD_TRACK_SEND_PRE_VOLUME                        32399  // a send: pre volume
TAVRO_COMMAND(CMD_TRACK_SEND_PRE_VOLUME, nullptr)
#define CMD_TRACK_SEND_POST_VOLUME                       32400  // a send: post volume
TAVRO_COMMAND(CMD_TRACK_SEND_POST_VOLUME, nullptr)
#define CMD_TRACK_VIDEO_SWITCH_0                         32510  // video track switch 0
TAVRO_COMMAND(CMD_TRACK_VIDEO_SWITCH_0, nullptr)
#define CMD_TRACK_VIDEO_SWITCH_1                         32511  // video track switch 1
TAVRO_COMMAND(CMD_TRACK_VIDEO_SWITCH_1, nullptr)
#define CMD_TRACK_VIDEO_SWITCH_2                         32512  // video track switch 2
TAVRO_COMMAND(CMD_TRACK_VIDEO_SWITCH_2, nullptr)
#define CMD_TRACK_VIDEO_SWITCH_3                         32513  // video track switch 3
TAVRO_COMMAND(CMD_TRACK_VIDEO_SWITCH_3, nullptr)
#define CMD_TRACK_VIDEO_SWITCH_4                         32515  // video track switch 4
TAVRO_COMMAND(CMD_TRACK_VIDEO_SWITCH_4, nullptr)
#define CMD_TRACK_FADE_COLOUR_FIRST_COLOUR               32520  // the video track's first colour
TAVRO_COMMAND(CMD_TRACK_FADE_COLOUR_FIRST_COLOUR, nullptr)
#define CMD_TRACK_FADE_COLOUR_TOP                        32521  // the video track's top fade colour
TAVRO_COMMAND(CMD_TRACK_FADE_COLOUR_TOP, nullptr)
#define CMD_TRACK_FADE_COLOUR_BOTTOM                     32522  // the video track's bottom fade colour
TAVRO_COMMAND(CMD_TRACK_FADE_COLOUR_BOTTOM, nullptr)
#define CMD_TRACK_EXPAND_LAYERS                          32523  // expand the video track into its layers
TAVRO_COMMAND(CMD_TRACK_EXPAND_LAYERS, nullptr)
#define CMD_TRACK_FX_CHOOSER                             32713  // the FX button's menu: choose effects
TAVRO_COMMAND(CMD_TRACK_FX_CHOOSER, nullptr)
#define CMD_TRACK_FX_BYPASS_ALL                          32714  // the FX button's menu: bypass all
TAVRO_COMMAND(CMD_TRACK_FX_BYPASS_ALL, nullptr)
#define CMD_TRACK_FX_ENABLE_ALL                          32715  // the FX button's menu: enable all
TAVRO_COMMAND(CMD_TRACK_FX_ENABLE_ALL, nullptr)
#define CMD_TRACK_FX_DELETE_ALL                          32716  // the FX button's menu: delete all
TAVRO_COMMAND(CMD_TRACK_FX_DELETE_ALL, nullptr)
#define CMD_TRACK_NORMAL_RATE_QUARTER                    32849  // the normal playback rate 0.25
TAVRO_COMMAND(CMD_TRACK_NORMAL_RATE_QUARTER, nullptr)
// The normal playback rates:
#define CMD_TRACK_NORMAL_RATE_FIRST                      CMD_TRACK_NORMAL_RATE_QUARTER
#define CMD_TRACK_NORMAL_RATE_LAST                       CMD_TRACK_NORMAL_RATE_TWO
TAVRO_COMMAND_RANGE(CMD_TRACK_NORMAL_RATE_FIRST, CMD_TRACK_NORMAL_RATE_LAST, nullptr)
#define CMD_TRACK_NORMAL_RATE_HALF                       32850  // the normal playback rate 0.5
TAVRO_COMMAND(CMD_TRACK_NORMAL_RATE_HALF, nullptr)
#define CMD_TRACK_NORMAL_RATE_ONE                        32851  // the normal playback rate 1
TAVRO_COMMAND(CMD_TRACK_NORMAL_RATE_ONE, nullptr)
#define CMD_TRACK_NORMAL_RATE_TWO                        32852  // the normal playback rate 2
TAVRO_COMMAND(CMD_TRACK_NORMAL_RATE_TWO, nullptr)
#define CMD_TRACK_OPEN_KEYFRAME_LANE                     32915  // open the track's keyframe lane
TAVRO_COMMAND(CMD_TRACK_OPEN_KEYFRAME_LANE, nullptr)
#define CMD_TRACK_SURROUND_PAN                           32957  // the pan menu: route the track for surround panning
TAVRO_COMMAND(CMD_TRACK_SURROUND_PAN, nullptr)
#define CMD_TRACK_SURROUND_FRONT                         32958  // the pan menu: front
TAVRO_COMMAND(CMD_TRACK_SURROUND_FRONT, nullptr)
#define CMD_TRACK_LFE_ONLY                               32960  // the pan menu: route the track to the LFE alone
TAVRO_COMMAND(CMD_TRACK_LFE_ONLY, nullptr)
#define CMD_TRACK_SURROUND_REAR                          32961  // the pan menu: rear
TAVRO_COMMAND(CMD_TRACK_SURROUND_REAR, nullptr)
#define CMD_TRACK_PAN_TYPE_MENU                          32962  // the pan laws' submenu
TAVRO_COMMAND(CMD_TRACK_PAN_TYPE_MENU, nullptr)
#define CMD_TRACK_SURROUND_PANNER                        32963  // open the surround panner window
TAVRO_COMMAND(CMD_TRACK_SURROUND_PANNER, nullptr)
#define CMD_TRACK_ARM_TOGGLE                             32984  // arm the track for recording
TAVRO_COMMAND(CMD_TRACK_ARM_TOGGLE, nullptr)
#define CMD_TRACK_SEND_LINK_TO_PAN                       33148  // a send: link to the main track pan
TAVRO_COMMAND(CMD_TRACK_SEND_LINK_TO_PAN, nullptr)
#define CMD_TRACK_VERTICAL_METERS                        33170  // the meters menu: vertical meters
TAVRO_COMMAND(CMD_TRACK_VERTICAL_METERS, nullptr)
#define CMD_TRACK_SHOW_OUTPUT_METERS                     33171  // the meters menu: show the output meters
TAVRO_COMMAND(CMD_TRACK_SHOW_OUTPUT_METERS, nullptr)
#define CMD_TRACK_METERS_MENU                            33222  // the header's meters submenu
TAVRO_COMMAND(CMD_TRACK_METERS_MENU, nullptr)
// The output menu: master (first) and bus n (first + n):
#define CMD_TRACK_OUTPUT_FIRST                           40512
#define CMD_TRACK_OUTPUT_LAST                            40767
TAVRO_COMMAND_RANGE(CMD_TRACK_OUTPUT_FIRST, CMD_TRACK_OUTPUT_LAST, nullptr)
// The record input menu: stereo port n from the first, the default stereo input:
#define CMD_TRACK_INPUT_STEREO_FIRST                     40768
#define CMD_TRACK_INPUT_STEREO_LAST                      41021
TAVRO_COMMAND_RANGE(CMD_TRACK_INPUT_STEREO_FIRST, CMD_TRACK_INPUT_STEREO_LAST, nullptr)
#define CMD_TRACK_INPUT_DEFAULT_STEREO                   41020  // the record input menu: the default stereo input
TAVRO_COMMAND(CMD_TRACK_INPUT_DEFAULT_STEREO, nullptr)
// The record input's channels: stereo, left, right:
#define CMD_TRACK_INPUT_CHANNELS_FIRST                   41022
#define CMD_TRACK_INPUT_CHANNELS_LAST                    41024
TAVRO_COMMAND_RANGE(CMD_TRACK_INPUT_CHANNELS_FIRST, CMD_TRACK_INPUT_CHANNELS_LAST, nullptr)
// The track colour menu:
#define CMD_TRACK_COLOUR_FIRST                           41027
#define CMD_TRACK_COLOUR_LAST                            41282
TAVRO_COMMAND_RANGE(CMD_TRACK_COLOUR_FIRST, CMD_TRACK_COLOUR_LAST, nullptr)
// The multipurpose slider's chooser: first + control type:
#define CMD_TRACK_MULTIPURPOSE_FIRST                     41283
#define CMD_TRACK_MULTIPURPOSE_LAST                      42282
TAVRO_COMMAND_RANGE(CMD_TRACK_MULTIPURPOSE_FIRST, CMD_TRACK_MULTIPURPOSE_LAST, nullptr)
#define CMD_TRACK_COMPOSITE_ADD                          43501  // compositing mode: add
TAVRO_COMMAND(CMD_TRACK_COMPOSITE_ADD, nullptr)
#define CMD_TRACK_COMPOSITE_SUBTRACT                     43502  // compositing mode: subtract
TAVRO_COMMAND(CMD_TRACK_COMPOSITE_SUBTRACT, nullptr)
#define CMD_TRACK_COMPOSITE_MULTIPLY                     43503  // compositing mode: multiply
TAVRO_COMMAND(CMD_TRACK_COMPOSITE_MULTIPLY, nullptr)
#define CMD_TRACK_COMPOSITE_SOURCE_ALPHA                 43504  // compositing mode: source alpha
TAVRO_COMMAND(CMD_TRACK_COMPOSITE_SOURCE_ALPHA, nullptr)
#define CMD_TRACK_COMPOSITE_3D_SOURCE_ALPHA              43512  // compositing mode: 3-D source alpha
TAVRO_COMMAND(CMD_TRACK_COMPOSITE_3D_SOURCE_ALPHA, nullptr)
// The compositing plug-ins (first + overlay index):
#define CMD_TRACK_COMPOSITOR_FIRST                       43550
#define CMD_TRACK_COMPOSITOR_LAST                        43598
TAVRO_COMMAND_RANGE(CMD_TRACK_COMPOSITOR_FIRST, CMD_TRACK_COMPOSITOR_LAST, nullptr)
#define CMD_TRACK_COMPOSITE_CUSTOM                       43599  // compositing mode: custom
TAVRO_COMMAND(CMD_TRACK_COMPOSITE_CUSTOM, nullptr)
// The record input menu: mono port n, first + 2 n (+ 1 right):
#define CMD_TRACK_INPUT_PORT_MONO_FIRST                  43600
#define CMD_TRACK_INPUT_PORT_MONO_LAST                   43855
TAVRO_COMMAND_RANGE(CMD_TRACK_INPUT_PORT_MONO_FIRST, CMD_TRACK_INPUT_PORT_MONO_LAST, nullptr)
#define CMD_TRACK_INPUT_DEFAULT_LEFT                     43856  // the record input menu: the default input's left channel
TAVRO_COMMAND(CMD_TRACK_INPUT_DEFAULT_LEFT, nullptr)
#define CMD_TRACK_INPUT_DEFAULT_RIGHT                    43857  // the record input menu: the default input's right channel
TAVRO_COMMAND(CMD_TRACK_INPUT_DEFAULT_RIGHT, nullptr)
// The pan laws 0 to 5:
#define CMD_TRACK_PAN_LAW_FIRST                          44300
#define CMD_TRACK_PAN_LAW_LAST                           44305
TAVRO_COMMAND_RANGE(CMD_TRACK_PAN_LAW_FIRST, CMD_TRACK_PAN_LAW_LAST, nullptr)
// The FX automation lanes (type keys 301 to 430):
#define CMD_TRACK_FX_LANE_FIRST                          44350
#define CMD_TRACK_FX_LANE_LAST                           44479
TAVRO_COMMAND_RANGE(CMD_TRACK_FX_LANE_FIRST, CMD_TRACK_FX_LANE_LAST, nullptr)
#define CMD_TRACK_FX_SHOW_ALL_ENVELOPES                  44480  // show every FX automation envelope
TAVRO_COMMAND(CMD_TRACK_FX_SHOW_ALL_ENVELOPES, nullptr)
#define CMD_TRACK_FX_HIDE_ALL_ENVELOPES                  44481  // hide every FX automation envelope
TAVRO_COMMAND(CMD_TRACK_FX_HIDE_ALL_ENVELOPES, nullptr)
// Automation modes: off, read, touch, latch:
#define CMD_TRACK_AUTOMATION_MODE_FIRST                  CMD_TRACK_VIEW_TRACK_AUTOMATION_OFF
#define CMD_TRACK_AUTOMATION_MODE_LAST                   CMD_TRACK_VIEW_TRACK_AUTOMATION_LATCH
TAVRO_COMMAND_RANGE(CMD_TRACK_AUTOMATION_MODE_FIRST, CMD_TRACK_AUTOMATION_MODE_LAST, nullptr)
// Input monitoring: off, on, auto:
#define CMD_TRACK_INPUT_MONITOR_FIRST                    CMD_TRACK_VIEW_TRACK_INPUT_OFF
#define CMD_TRACK_INPUT_MONITOR_LAST                     CMD_TRACK_VIEW_TRACK_INPUT_AUTO
TAVRO_COMMAND_RANGE(CMD_TRACK_INPUT_MONITOR_FIRST, CMD_TRACK_INPUT_MONITOR_LAST, nullptr)

// ---- Event menus, buttons and drops
#define CMD_EVENT_DROP_AS_EVENT_FX                       32068  // an effect dropped on an event: add it as event FX
TAVRO_COMMAND(CMD_EVENT_DROP_AS_EVENT_FX, nullptr)
#define CMD_EVENT_DROP_AS_NONREALTIME_EVENT_FX           32069  // an effect dropped on an event: apply it once, into a new take
TAVRO_COMMAND(CMD_EVENT_DROP_AS_NONREALTIME_EVENT_FX, nullptr)
// Take n of the event's take submenu:
#define CMD_EVENT_TAKE_FIRST                             32108
#define CMD_EVENT_TAKE_LAST                              32117
TAVRO_COMMAND_RANGE(CMD_EVENT_TAKE_FIRST, CMD_EVENT_TAKE_LAST, nullptr)
// Event colours 1 to 3:
#define CMD_EVENT_COLOUR_FIRST                           32332
#define CMD_EVENT_COLOUR_LAST                            32334
TAVRO_COMMAND_RANGE(CMD_EVENT_COLOUR_FIRST, CMD_EVENT_COLOUR_LAST, nullptr)
#define CMD_DROP_SHUFFLE                                 32336  // the drop menu: shuffle
TAVRO_COMMAND(CMD_DROP_SHUFFLE, nullptr)
#define CMD_EVENT_PROPERTIES                             32340  // the event's properties
TAVRO_COMMAND(CMD_EVENT_PROPERTIES, nullptr)
#define CMD_EVENT_MEDIA_PROPERTIES                       32344  // the event's media properties
TAVRO_COMMAND(CMD_EVENT_MEDIA_PROPERTIES, nullptr)
#define CMD_DROP_MOVE                                    32353  // the drop menu: move here
TAVRO_COMMAND(CMD_DROP_MOVE, nullptr)
#define CMD_DROP_COPY                                    32354  // the drop menu: copy here
TAVRO_COMMAND(CMD_DROP_COPY, nullptr)
#define CMD_EVENT_RENAME                                 32359  // rename the event
TAVRO_COMMAND(CMD_EVENT_RENAME, nullptr)
// Video event FX, pan/crop and event envelopes:
#define CMD_EVENT_VIDEO_FX_AND_ENVELOPES_FIRST           CMD_TOOLS_VIDEO_VIDEO_EVENT_FX
#define CMD_EVENT_VIDEO_FX_AND_ENVELOPES_LAST            CMD_INSERT_ENVELOPE_EVENT_VELOCITY
TAVRO_COMMAND_RANGE(CMD_EVENT_VIDEO_FX_AND_ENVELOPES_FIRST, CMD_EVENT_VIDEO_FX_AND_ENVELOPES_LAST, nullptr)
#define CMD_EVENT_TRANSITION_IN                          32543  // the transition at the event's start: properties
TAVRO_COMMAND(CMD_EVENT_TRANSITION_IN, nullptr)
// Transition properties and media effects:
#define CMD_EVENT_TRANSITION_AND_MEDIA_FX_FIRST          CMD_EVENT_TRANSITION_IN
#define CMD_EVENT_TRANSITION_AND_MEDIA_FX_LAST           CMD_TOOLS_VIDEO_MEDIA_FX
TAVRO_COMMAND_RANGE(CMD_EVENT_TRANSITION_AND_MEDIA_FX_FIRST, CMD_EVENT_TRANSITION_AND_MEDIA_FX_LAST, nullptr)
#define CMD_EVENT_TRANSITION_OUT                         32544  // the transition at the event's end: properties
TAVRO_COMMAND(CMD_EVENT_TRANSITION_OUT, nullptr)
#define CMD_EVENT_EDIT_GENERATED_MEDIA                   32613  // edit the event's generated media
TAVRO_COMMAND(CMD_EVENT_EDIT_GENERATED_MEDIA, nullptr)
// Convert to cut, transition slots 0 to 7:
#define CMD_EVENT_TRANSITION_SLOT_FIRST                  CMD_EDIT_CONVERT_TRANSITION_TO_CUT
#define CMD_EVENT_TRANSITION_SLOT_LAST                   32801
TAVRO_COMMAND_RANGE(CMD_EVENT_TRANSITION_SLOT_FIRST, CMD_EVENT_TRANSITION_SLOT_LAST, nullptr)
// Store the event's transition as a slot:
#define CMD_EVENT_STORE_TRANSITION_SLOT_FIRST            32802
#define CMD_EVENT_STORE_TRANSITION_SLOT_LAST             32804
TAVRO_COMMAND_RANGE(CMD_EVENT_STORE_TRANSITION_SLOT_FIRST, CMD_EVENT_STORE_TRANSITION_SLOT_LAST, nullptr)
#define CMD_EVENT_OTHER_TRANSITION                       32806  // insert or change a transition
TAVRO_COMMAND(CMD_EVENT_OTHER_TRANSITION, nullptr)
#define CMD_EVENT_CHANNELS_DISABLE_LEFT                  32906  // channel mapping: the first of modes 1001 to 1006
TAVRO_COMMAND(CMD_EVENT_CHANNELS_DISABLE_LEFT, nullptr)
// The channel mappings:
#define CMD_EVENT_CHANNELS_FIRST                         CMD_EVENT_CHANNELS_DISABLE_LEFT
#define CMD_EVENT_CHANNELS_LAST                          CMD_EVENT_CHANNELS_DEFAULT
TAVRO_COMMAND_RANGE(CMD_EVENT_CHANNELS_FIRST, CMD_EVENT_CHANNELS_LAST, nullptr)
#define CMD_EVENT_CHANNELS_DEFAULT                       32912  // channel mapping: both channels (mode 1000)
TAVRO_COMMAND(CMD_EVENT_CHANNELS_DEFAULT, nullptr)
#define CMD_EVENT_CREATE_SUBCLIP                         33065  // create a sub-clip of the event
TAVRO_COMMAND(CMD_EVENT_CREATE_SUBCLIP, nullptr)
#define CMD_EVENT_REVERSE                                33066  // reverse the event
TAVRO_COMMAND(CMD_EVENT_REVERSE, nullptr)
#define CMD_EVENT_SYNC_BY_MOVING                         33075  // synchronise with grouped events by moving
TAVRO_COMMAND(CMD_EVENT_SYNC_BY_MOVING, nullptr)
#define CMD_EVENT_SYNC_BY_SLIPPING                       33076  // synchronise with grouped events by slipping
TAVRO_COMMAND(CMD_EVENT_SYNC_BY_SLIPPING, nullptr)
#define CMD_EVENT_STABILIZE                              33282  // stabilise the event's media
TAVRO_COMMAND(CMD_EVENT_STABILIZE, nullptr)
#define CMD_EVENT_AUDIO_FX                               33421  // the audio event's FX
TAVRO_COMMAND(CMD_EVENT_AUDIO_FX, nullptr)
// The channel items of a wide stream (first + channel):
#define CMD_EVENT_CHANNEL_FIRST                          42300
#define CMD_EVENT_CHANNEL_LAST                           42499
TAVRO_COMMAND_RANGE(CMD_EVENT_CHANNEL_FIRST, CMD_EVENT_CHANNEL_LAST, nullptr)
#define CMD_EVENT_CHANNEL_PAIR_FIRST_ITEM                42400  // the first item of channel pairs (channels k and k + 1)
TAVRO_COMMAND(CMD_EVENT_CHANNEL_PAIR_FIRST_ITEM, nullptr)
// The multicamera take keys (first + take):
#define CMD_MULTICAM_TAKE_FIRST                          42500
#define CMD_MULTICAM_TAKE_LAST                           42599
TAVRO_COMMAND_RANGE(CMD_MULTICAM_TAKE_FIRST, CMD_MULTICAM_TAKE_LAST, nullptr)
// Stream n of the active take's media:
#define CMD_EVENT_STREAM_FIRST                           43900
#define CMD_EVENT_STREAM_LAST                            43999
TAVRO_COMMAND_RANGE(CMD_EVENT_STREAM_FIRST, CMD_EVENT_STREAM_LAST, nullptr)
#define CMD_EVENT_RED_EYE_REDUCTION                      44653  // red-eye reduction
TAVRO_COMMAND(CMD_EVENT_RED_EYE_REDUCTION, nullptr)
#define CMD_EVENT_REGENERATE_MUSIC                       44707  // re-create the generated music
TAVRO_COMMAND(CMD_EVENT_REGENERATE_MUSIC, nullptr)
#define CMD_EVENT_REPLACE_WITH_MUSIC                     44735  // replace with generated music
TAVRO_COMMAND(CMD_EVENT_REPLACE_WITH_MUSIC, nullptr)

// ---- Envelope points and fade curves
#define CMD_ENVELOPE_LINEAR                              32401  // the envelope menu: linear fade
TAVRO_COMMAND(CMD_ENVELOPE_LINEAR, nullptr)
#define CMD_ENVELOPE_FAST                                32402  // the envelope menu: fast fade
TAVRO_COMMAND(CMD_ENVELOPE_FAST, nullptr)
#define CMD_ENVELOPE_SLOW                                32403  // the envelope menu: slow fade
TAVRO_COMMAND(CMD_ENVELOPE_SLOW, nullptr)
#define CMD_ENVELOPE_MAXIMUM                             32404  // the envelope menu: set to the maximum
TAVRO_COMMAND(CMD_ENVELOPE_MAXIMUM, nullptr)
#define CMD_ENVELOPE_DEFAULT                             32405  // the envelope menu: set to the default
TAVRO_COMMAND(CMD_ENVELOPE_DEFAULT, nullptr)
#define CMD_ENVELOPE_MINIMUM                             32406  // the envelope menu: set to the minimum
TAVRO_COMMAND(CMD_ENVELOPE_MINIMUM, nullptr)
#define CMD_ENVELOPE_MAXIMUM_2                           32407  // another set to the maximum
TAVRO_COMMAND(CMD_ENVELOPE_MAXIMUM_2, nullptr)
#define CMD_ENVELOPE_MAXIMUM_3                           32408  // another set to the maximum
TAVRO_COMMAND(CMD_ENVELOPE_MAXIMUM_3, nullptr)
#define CMD_ENVELOPE_DEFAULT_2                           32409  // another set to the default
TAVRO_COMMAND(CMD_ENVELOPE_DEFAULT_2, nullptr)
#define CMD_ENVELOPE_MINIMUM_2                           32410  // another set to the minimum
TAVRO_COMMAND(CMD_ENVELOPE_MINIMUM_2, nullptr)
#define CMD_ENVELOPE_MINIMUM_3                           32411  // another set to the minimum
TAVRO_COMMAND(CMD_ENVELOPE_MINIMUM_3, nullptr)
#define CMD_ENVELOPE_MAXIMUM_4                           32412  // another set to the maximum
TAVRO_COMMAND(CMD_ENVELOPE_MAXIMUM_4, nullptr)
#define CMD_ENVELOPE_MINIMUM_4                           32413  // another set to the minimum
TAVRO_COMMAND(CMD_ENVELOPE_MINIMUM_4, nullptr)
#define CMD_ENVELOPE_MAXIMUM_5                           32414  // another set to the maximum
TAVRO_COMMAND(CMD_ENVELOPE_MAXIMUM_5, nullptr)
#define CMD_ENVELOPE_DEFAULT_3                           32415  // another set to the default
TAVRO_COMMAND(CMD_ENVELOPE_DEFAULT_3, nullptr)
#define CMD_ENVELOPE_MINIMUM_5                           32416  // another set to the minimum
TAVRO_COMMAND(CMD_ENVELOPE_MINIMUM_5, nullptr)
#define CMD_ENVELOPE_DELETE                              32417  // the envelope menu: delete the envelope
TAVRO_COMMAND(CMD_ENVELOPE_DELETE, nullptr)
#define CMD_ENVELOPE_ADD_POINT                           32418  // the envelope menu: add a point
TAVRO_COMMAND(CMD_ENVELOPE_ADD_POINT, nullptr)
#define CMD_ENVELOPE_SELECT_ALL                          32419  // the envelope menu: select all points
TAVRO_COMMAND(CMD_ENVELOPE_SELECT_ALL, nullptr)
#define CMD_ENVELOPE_RESET                               32420  // the envelope menu: reset all
TAVRO_COMMAND(CMD_ENVELOPE_RESET, nullptr)
#define CMD_ENVELOPE_SET_VALUE                           32421  // the envelope menu: set a point's value
TAVRO_COMMAND(CMD_ENVELOPE_SET_VALUE, nullptr)
#define CMD_ENVELOPE_MAXIMUM_6                           32422  // another set to the maximum
TAVRO_COMMAND(CMD_ENVELOPE_MAXIMUM_6, nullptr)
#define CMD_ENVELOPE_DEFAULT_4                           32423  // another set to the default
TAVRO_COMMAND(CMD_ENVELOPE_DEFAULT_4, nullptr)
#define CMD_ENVELOPE_MINIMUM_6                           32424  // another set to the minimum
TAVRO_COMMAND(CMD_ENVELOPE_MINIMUM_6, nullptr)
#define CMD_ENVELOPE_SMOOTH                              32425  // the envelope menu: smooth fade
TAVRO_COMMAND(CMD_ENVELOPE_SMOOTH, nullptr)
#define CMD_ENVELOPE_SHARP                               32426  // the envelope menu: sharp fade
TAVRO_COMMAND(CMD_ENVELOPE_SHARP, nullptr)
// Every fade curve item:
#define CMD_FADE_CURVE_FIRST                             32427
#define CMD_FADE_CURVE_LAST                              32461
TAVRO_COMMAND_RANGE(CMD_FADE_CURVE_FIRST, CMD_FADE_CURVE_LAST, nullptr)
// Crossfade curve pairs: first + 5 x incoming + outgoing:
#define CMD_FADE_CROSSFADE_PAIR_FIRST                    32427
#define CMD_FADE_CROSSFADE_PAIR_LAST                     32451
TAVRO_COMMAND_RANGE(CMD_FADE_CROSSFADE_PAIR_FIRST, CMD_FADE_CROSSFADE_PAIR_LAST, nullptr)
// Fade-in curves: fast, linear, slow, smooth, sharp:
#define CMD_FADE_IN_FIRST                                32452
#define CMD_FADE_IN_LAST                                 32456
TAVRO_COMMAND_RANGE(CMD_FADE_IN_FIRST, CMD_FADE_IN_LAST, nullptr)
// Fade-out curves: slow, linear, fast, smooth, sharp:
#define CMD_FADE_OUT_FIRST                               32457
#define CMD_FADE_OUT_LAST                                32461
TAVRO_COMMAND_RANGE(CMD_FADE_OUT_FIRST, CMD_FADE_OUT_LAST, nullptr)
#define CMD_ENVELOPE_FLIP                                32553  // the envelope menu: flip
TAVRO_COMMAND(CMD_ENVELOPE_FLIP, nullptr)
#define CMD_ENVELOPE_HOLD                                32554  // the envelope menu: hold
TAVRO_COMMAND(CMD_ENVELOPE_HOLD, nullptr)
#define CMD_ENVELOPE_THIN                                32555  // the envelope menu: thin the points
TAVRO_COMMAND(CMD_ENVELOPE_THIN, nullptr)

// ---- Marker bars and the time ruler
#define CMD_MARKER_SELECT_PROJECT                        32462  // the marker bar: select the whole project
TAVRO_COMMAND(CMD_MARKER_SELECT_PROJECT, nullptr)
#define CMD_MARKER_SELECT_VIEW                           32463  // the marker bar: select what the view shows
TAVRO_COMMAND(CMD_MARKER_SELECT_VIEW, nullptr)
#define CMD_MARKER_GO_TO                                 32464  // go to the marker
TAVRO_COMMAND(CMD_MARKER_GO_TO, nullptr)
#define CMD_MARKER_DELETE                                32466  // delete the marker
TAVRO_COMMAND(CMD_MARKER_DELETE, nullptr)
#define CMD_MARKER_RENAME                                32467  // rename the marker
TAVRO_COMMAND(CMD_MARKER_RENAME, nullptr)
#define CMD_MARKER_DELETE_ALL                            32468  // delete all markers
TAVRO_COMMAND(CMD_MARKER_DELETE_ALL, nullptr)
#define CMD_MARKER_DELETE_IN_SELECTION                   32469  // delete the markers in the time selection
TAVRO_COMMAND(CMD_MARKER_DELETE_IN_SELECTION, nullptr)
#define CMD_MARKER_EDIT                                  32470  // edit the marker (the command marker's dialog)
TAVRO_COMMAND(CMD_MARKER_EDIT, nullptr)
#define CMD_SEGMENT_GO_TO_START                          32484  // a prerendered segment: go to its start
TAVRO_COMMAND(CMD_SEGMENT_GO_TO_START, nullptr)
#define CMD_SEGMENT_GO_TO_END                            32485  // a prerendered segment: go to its end
TAVRO_COMMAND(CMD_SEGMENT_GO_TO_END, nullptr)
#define CMD_SEGMENT_SELECT_TIME                          32486  // a prerendered segment: select its time
TAVRO_COMMAND(CMD_SEGMENT_SELECT_TIME, nullptr)
#define CMD_SEGMENT_DELETE                               32487  // a prerendered segment: delete it
TAVRO_COMMAND(CMD_SEGMENT_DELETE, nullptr)
#define CMD_REGION_SELECT                                32490  // select the region
TAVRO_COMMAND(CMD_REGION_SELECT, nullptr)
#define CMD_REGION_GO_TO_START                           32492  // go to the region's start
TAVRO_COMMAND(CMD_REGION_GO_TO_START, nullptr)
#define CMD_REGION_GO_TO_END                             32493  // go to the region's end
TAVRO_COMMAND(CMD_REGION_GO_TO_END, nullptr)
#define CMD_MARKER_GRID_TO_RULER                         32494  // the grid follows the ruler
TAVRO_COMMAND(CMD_MARKER_GRID_TO_RULER, nullptr)
#define CMD_MARKER_CREATE_SUBCLIP                        32648  // the marker bar: a sub-clip of the region
TAVRO_COMMAND(CMD_MARKER_CREATE_SUBCLIP, nullptr)
// The ruler formats:
#define CMD_RULER_FORMAT_FIRST                           CMD_OPTIONS_RULER_FORMAT_SAMPLES
#define CMD_RULER_FORMAT_LAST                            44520
TAVRO_COMMAND_RANGE(CMD_RULER_FORMAT_FIRST, CMD_RULER_FORMAT_LAST, nullptr)
#define CMD_RULER_USE_MEDIA_FRAME_RATE                   44530  // the trimmer's ruler counts the media's frames
TAVRO_COMMAND(CMD_RULER_USE_MEDIA_FRAME_RATE, nullptr)
#define CMD_RULER_USE_PROJECT_FRAME_RATE                 44531  // the trimmer's ruler counts the project's frames
TAVRO_COMMAND(CMD_RULER_USE_PROJECT_FRAME_RATE, nullptr)

// ---- Keyframe strip
#define CMD_KEYFRAME_CUT                                 32095  // the keyframe menu: cut
TAVRO_COMMAND(CMD_KEYFRAME_CUT, nullptr)
#define CMD_KEYFRAME_COPY                                32096  // the keyframe menu: copy (and copy in the drop menu)
TAVRO_COMMAND(CMD_KEYFRAME_COPY, nullptr)
#define CMD_KEYFRAME_PASTE                               32097  // the keyframe menu: paste
TAVRO_COMMAND(CMD_KEYFRAME_PASTE, nullptr)
#define CMD_KEYFRAME_DELETE                              32098  // the keyframe menu: delete
TAVRO_COMMAND(CMD_KEYFRAME_DELETE, nullptr)
// The keyframe menu's interpolation types, linear to sharp (first + curve index):
#define CMD_KEYFRAME_INTERPOLATION_FIRST                 32099
#define CMD_KEYFRAME_INTERPOLATION_LAST                  32104
TAVRO_COMMAND_RANGE(CMD_KEYFRAME_INTERPOLATION_FIRST, CMD_KEYFRAME_INTERPOLATION_LAST, nullptr)
#define CMD_KEYFRAME_DROP_MOVE                           32105  // the keyframe drop menu: move
TAVRO_COMMAND(CMD_KEYFRAME_DROP_MOVE, nullptr)
#define CMD_KEYFRAME_DROP_CANCEL                         32106  // the keyframe drop menu: cancel
TAVRO_COMMAND(CMD_KEYFRAME_DROP_CANCEL, nullptr)
#define CMD_KEYFRAME_SYNC_CURSOR                         32722  // the keyframe strip: sync the cursor
TAVRO_COMMAND(CMD_KEYFRAME_SYNC_CURSOR, nullptr)
#define CMD_KEYFRAME_FIRST_KEYFRAME                      32723  // the keyframe strip: first keyframe
TAVRO_COMMAND(CMD_KEYFRAME_FIRST_KEYFRAME, nullptr)
#define CMD_KEYFRAME_PREVIOUS                            32724  // the keyframe strip: previous keyframe
TAVRO_COMMAND(CMD_KEYFRAME_PREVIOUS, nullptr)
#define CMD_KEYFRAME_NEXT                                32725  // the keyframe strip: next keyframe
TAVRO_COMMAND(CMD_KEYFRAME_NEXT, nullptr)
#define CMD_KEYFRAME_LAST_KEYFRAME                       32726  // the keyframe strip: last keyframe
TAVRO_COMMAND(CMD_KEYFRAME_LAST_KEYFRAME, nullptr)
#define CMD_KEYFRAME_ADD                                 32727  // the keyframe strip: create a keyframe
TAVRO_COMMAND(CMD_KEYFRAME_ADD, nullptr)
#define CMD_KEYFRAME_REMOVE                              32728  // the keyframe strip: delete the keyframe
TAVRO_COMMAND(CMD_KEYFRAME_REMOVE, nullptr)

// ---- Trimmer
#define CMD_TRIMMER_ZOOM_SELECTION                       32214
TAVRO_COMMAND(CMD_TRIMMER_ZOOM_SELECTION, L"Trimmer.ZoomSelection")
#define CMD_TRIMMER_SELECT_NEXT_TRACK                    32731
TAVRO_COMMAND(CMD_TRIMMER_SELECT_NEXT_TRACK, L"Trimmer.SelectNextTrack")
#define CMD_TRIMMER_SELECT_PREV_TRACK                    32732
TAVRO_COMMAND(CMD_TRIMMER_SELECT_PREV_TRACK, L"Trimmer.SelectPrevTrack")
#define CMD_TRIMMER_HISTORY_NEXT                         32733
TAVRO_COMMAND(CMD_TRIMMER_HISTORY_NEXT, L"Trimmer.History.Next")
#define CMD_TRIMMER_HISTORY_PREV                         32734
TAVRO_COMMAND(CMD_TRIMMER_HISTORY_PREV, L"Trimmer.History.Prev")
#define CMD_TRIMMER_SELECT_VIDEO_AND_AUDIO               32736
TAVRO_COMMAND(CMD_TRIMMER_SELECT_VIDEO_AND_AUDIO, L"Trimmer.Select.VideoAndAudio")
#define CMD_TRIMMER_SELECT_VIDEO_ONLY                    32737
TAVRO_COMMAND(CMD_TRIMMER_SELECT_VIDEO_ONLY, L"Trimmer.Select.VideoOnly")
#define CMD_TRIMMER_SELECT_AUDIO_ONLY                    32738
TAVRO_COMMAND(CMD_TRIMMER_SELECT_AUDIO_ONLY, L"Trimmer.Select.AudioOnly")
#define CMD_TRIMMER_AUTO_SAVE_MARKERS                    32739
TAVRO_COMMAND(CMD_TRIMMER_AUTO_SAVE_MARKERS, L"Trimmer.AutoSaveMarkers")
#define CMD_TRIMMER_SYNC_SELECTION_FROM_CURSOR           32740
TAVRO_COMMAND(CMD_TRIMMER_SYNC_SELECTION_FROM_CURSOR, L"Trimmer.SyncSelectionFromCursor")
#define CMD_TRIMMER_SYNC_SELECTION_UP_TO_CURSOR          32741
TAVRO_COMMAND(CMD_TRIMMER_SYNC_SELECTION_UP_TO_CURSOR, L"Trimmer.SyncSelectionUpToCursor")
#define CMD_TRIMMER_SELECT_PARENT_MEDIA                  33048  // select the parent media of the trimmer's file
TAVRO_COMMAND(CMD_TRIMMER_SELECT_PARENT_MEDIA, nullptr)
#define CMD_TRIMMER_OPEN_IN_AUDIO_EDITOR                 33049
TAVRO_COMMAND(CMD_TRIMMER_OPEN_IN_AUDIO_EDITOR, L"Trimmer.OpenInAudioEditor")
#define CMD_TRIMMER_EDIT_COPY_IN_AUDIO_EDITOR            33050
TAVRO_COMMAND(CMD_TRIMMER_EDIT_COPY_IN_AUDIO_EDITOR, L"Trimmer.EditCopyInAudioEditor")
#define CMD_TRIMMER_INSERT_MARKER                        33051
TAVRO_COMMAND(CMD_TRIMMER_INSERT_MARKER, L"Trimmer.InsertMarker")
#define CMD_TRIMMER_INSERT_REGION                        33052
TAVRO_COMMAND(CMD_TRIMMER_INSERT_REGION, L"Trimmer.InsertRegion")
#define CMD_TRIMMER_SAVE_MARKERS                         33053
TAVRO_COMMAND(CMD_TRIMMER_SAVE_MARKERS, L"Trimmer.SaveMarkers")
#define CMD_TRIMMER_HISTORY_PURGE_UNUSED                 33056
TAVRO_COMMAND(CMD_TRIMMER_HISTORY_PURGE_UNUSED, L"Trimmer.History.PurgeUnused")
#define CMD_TRIMMER_HISTORY_DELETE                       33057
TAVRO_COMMAND(CMD_TRIMMER_HISTORY_DELETE, L"Trimmer.History.Delete")
#define CMD_TRIMMER_HISTORY_SORT_ASCENDING               33058
TAVRO_COMMAND(CMD_TRIMMER_HISTORY_SORT_ASCENDING, L"Trimmer.History.SortAscending")
#define CMD_TRIMMER_HISTORY_SORT_DESCENDING              33059
TAVRO_COMMAND(CMD_TRIMMER_HISTORY_SORT_DESCENDING, L"Trimmer.History.SortDecending")
#define CMD_TRIMMER_SELECT_ALL_MEDIA                     33060  // select all of the trimmer's media
TAVRO_COMMAND(CMD_TRIMMER_SELECT_ALL_MEDIA, nullptr)
#define CMD_TRIMMER_VIDEO_HEIGHT_LARGER                  33061
TAVRO_COMMAND(CMD_TRIMMER_VIDEO_HEIGHT_LARGER, L"Trimmer.VideoHeightLarger")
#define CMD_TRIMMER_EQUAL_HEIGHT                         33062
TAVRO_COMMAND(CMD_TRIMMER_EQUAL_HEIGHT, L"Trimmer.EqualHeight")
#define CMD_TRIMMER_AUDIO_HEIGHT_LARGER                  33063
TAVRO_COMMAND(CMD_TRIMMER_AUDIO_HEIGHT_LARGER, L"Trimmer.AudioHeightLarger")
#define CMD_TRIMMER_CREATE_SUBCLIP                       33064
TAVRO_COMMAND(CMD_TRIMMER_CREATE_SUBCLIP, L"Trimmer.CreateSubclip")
#define CMD_TRIMMER_TOGGLE_VIDEO_PREVIEW                 33221
TAVRO_COMMAND(CMD_TRIMMER_TOGGLE_VIDEO_PREVIEW, L"Trimmer.ToggleVideoPreview")
#define CMD_TRIMMER_USE_ALL_STREAMS                      32773  // adds take every stream and channel of the media
TAVRO_COMMAND(CMD_TRIMMER_USE_ALL_STREAMS, nullptr)
#define CMD_TRIMMER_MEDIA_PROPERTIES                     33054  // the properties of the trimmer's media
TAVRO_COMMAND(CMD_TRIMMER_MEDIA_PROPERTIES, nullptr)
#define CMD_TRIMMER_SHOW_VIDEO_MONITOR                   33077  // shows or hides the trimmer's video monitor
TAVRO_COMMAND(CMD_TRIMMER_SHOW_VIDEO_MONITOR, nullptr)
#define CMD_TRIMMER_SHOW_VIDEO_FRAMES                    33095  // thumbnails in the trimmer's video row
TAVRO_COMMAND(CMD_TRIMMER_SHOW_VIDEO_FRAMES, nullptr)
#define CMD_TRIMMER_HISTORY_SORT                         33266  // the history toolbar's sort button
TAVRO_COMMAND(CMD_TRIMMER_HISTORY_SORT, nullptr)
#define CMD_TRIMMER_TOOLBAR_MORE                         33404  // the trimmer toolbar's overflow button
TAVRO_COMMAND(CMD_TRIMMER_TOOLBAR_MORE, nullptr)
#define CMD_TRIMMER_SELECTION_START                      33407
TAVRO_COMMAND(CMD_TRIMMER_SELECTION_START, nullptr)
#define CMD_TRIMMER_SELECTION_END                        33408
TAVRO_COMMAND(CMD_TRIMMER_SELECTION_END, nullptr)
#define CMD_TRIMMER_SELECTION_LENGTH                     33409
TAVRO_COMMAND(CMD_TRIMMER_SELECTION_LENGTH, nullptr)

// ---- Mixer and meters
#define CMD_MIXER_ADD_FX                                 32699
TAVRO_COMMAND(CMD_MIXER_ADD_FX, nullptr)
#define CMD_MIXER_SHOW_FX                                32704
TAVRO_COMMAND(CMD_MIXER_SHOW_FX, nullptr)
#define CMD_MIXER_CONFIGURE                              32705
TAVRO_COMMAND(CMD_MIXER_CONFIGURE, nullptr)
#define CMD_MIXER_DOWNMIX                                32706
TAVRO_COMMAND(CMD_MIXER_DOWNMIX, L"Mixer.Downmix")
#define CMD_MIXER_DIM                                    32707
TAVRO_COMMAND(CMD_MIXER_DIM, L"Mixer.Dim")
// The meter menu's ranges: -12 to -138 dB:
#define CMD_METER_FLOOR_FIRST                            40001
#define CMD_METER_FLOOR_LAST                             40008
TAVRO_COMMAND_RANGE(CMD_METER_FLOOR_FIRST, CMD_METER_FLOOR_LAST, nullptr)
// The mixer strips' menus (their own numbers, answered by the menus' owners):
#define CMD_MIXER_POST_VOLUME_FX                         33045  // the bus FX menu: effects after the fader
TAVRO_COMMAND(CMD_MIXER_POST_VOLUME_FX, nullptr)
#define CMD_MIXER_POST_FX                                33067  // the fader menu: the fader after the effects
TAVRO_COMMAND(CMD_MIXER_POST_FX, nullptr)
#define CMD_MIXER_PRE_FX                                 33068  // the fader menu: the fader before the effects
TAVRO_COMMAND(CMD_MIXER_PRE_FX, nullptr)
#define CMD_MIXER_AUTOMATION_OFF                         33069  // the automation settings menu: off
TAVRO_COMMAND(CMD_MIXER_AUTOMATION_OFF, nullptr)
#define CMD_MIXER_AUTOMATION_READ                        33070  // the automation settings menu: read
TAVRO_COMMAND(CMD_MIXER_AUTOMATION_READ, nullptr)
#define CMD_MIXER_AUTOMATION_TOUCH                       33071  // the automation settings menu: write (touch)
TAVRO_COMMAND(CMD_MIXER_AUTOMATION_TOUCH, nullptr)
#define CMD_MIXER_AUTOMATION_LATCH                       33072  // the automation settings menu: write (latch)
TAVRO_COMMAND(CMD_MIXER_AUTOMATION_LATCH, nullptr)
#define CMD_MIXER_SURROUND_CENTRE                        32959  // the pan menu: centre only
TAVRO_COMMAND(CMD_MIXER_SURROUND_CENTRE, nullptr)
// The soft synth's sub-bus menu: insert or remove the sub-bus of output n (first + n), all of them:
#define CMD_MIXER_SUBBUS_FIRST                           44951
#define CMD_MIXER_SUBBUS_LAST                            44982
TAVRO_COMMAND_RANGE(CMD_MIXER_SUBBUS_FIRST, CMD_MIXER_SUBBUS_LAST, nullptr)
#define CMD_MIXER_SUBBUS_INSERT_ALL                      33200  // the sub-bus menu: every output (the menu's own numbering)
#define CMD_MIXER_SUBBUS_REMOVE_ALL                      33201  // the sub-bus menu: no output
TAVRO_COMMAND(CMD_MIXER_SUBBUS_REMOVE_ALL, nullptr)
// The surround panner's toolbar:
#define CMD_PANNER_MOVE_FREE                             32997  // move freely (X or Y)
TAVRO_COMMAND(CMD_PANNER_MOVE_FREE, nullptr)
#define CMD_PANNER_MOVE_X                                32998  // move left/right only
TAVRO_COMMAND(CMD_PANNER_MOVE_X, nullptr)
#define CMD_PANNER_MOVE_Y                                32999  // move front/back only
TAVRO_COMMAND(CMD_PANNER_MOVE_Y, nullptr)
#define CMD_PANNER_LFE_ON                                33000  // LFE only, shown checked
TAVRO_COMMAND(CMD_PANNER_LFE_ON, nullptr)
#define CMD_PANNER_LFE_OFF                               33001  // LFE only, shown unchecked
TAVRO_COMMAND(CMD_PANNER_LFE_OFF, nullptr)
// The output menus: output off, bus n of the embedded submenu (first + n, 0 the
// master), the n-th listed target or port (first + n):
#define CMD_OUTPUT_OFF                                   6000
TAVRO_COMMAND(CMD_OUTPUT_OFF, nullptr)
#define CMD_OUTPUT_BUS_FIRST                             6001
#define CMD_OUTPUT_BUS_LAST                              6127
TAVRO_COMMAND_RANGE(CMD_OUTPUT_BUS_FIRST, CMD_OUTPUT_BUS_LAST, nullptr)
#define CMD_OUTPUT_TARGET_FIRST                          6128
#define CMD_OUTPUT_TARGET_LAST                           6255
TAVRO_COMMAND_RANGE(CMD_OUTPUT_TARGET_FIRST, CMD_OUTPUT_TARGET_LAST, nullptr)
// A bus's input port menu: none, stereo port n (first + n), mono port n (first + 2 n, + 1 right):
#define CMD_BUS_INPUT_NONE                               4870
TAVRO_COMMAND(CMD_BUS_INPUT_NONE, nullptr)
#define CMD_BUS_INPUT_STEREO_FIRST                       4871
#define CMD_BUS_INPUT_STEREO_LAST                        4899
TAVRO_COMMAND_RANGE(CMD_BUS_INPUT_STEREO_FIRST, CMD_BUS_INPUT_STEREO_LAST, nullptr)
#define CMD_BUS_INPUT_MONO_FIRST                         4900
#define CMD_BUS_INPUT_MONO_LAST                          4959
TAVRO_COMMAND_RANGE(CMD_BUS_INPUT_MONO_FIRST, CMD_BUS_INPUT_MONO_LAST, nullptr)
#define CMD_METER_SHOW_LABELS                            40010  // the meter menu: show labels
TAVRO_COMMAND(CMD_METER_SHOW_LABELS, nullptr)
#define CMD_METER_RESET_CLIP                             40011  // the meter menu: reset the clip lamp
TAVRO_COMMAND(CMD_METER_RESET_CLIP, nullptr)
#define CMD_METER_HOLD_PEAKS                             40012  // the meter menu: hold peaks
TAVRO_COMMAND(CMD_METER_HOLD_PEAKS, nullptr)
#define CMD_METER_HOLD_VALLEYS                           40013  // the meter menu: hold valleys
TAVRO_COMMAND(CMD_METER_HOLD_VALLEYS, nullptr)

// ---- Edit Details
#define CMD_DETAILS_CUT                                  32690
TAVRO_COMMAND(CMD_DETAILS_CUT, L"Details.Cut")
#define CMD_DETAILS_COPY                                 32691
TAVRO_COMMAND(CMD_DETAILS_COPY, L"Details.Copy")
#define CMD_DETAILS_PASTE                                32692
TAVRO_COMMAND(CMD_DETAILS_PASTE, L"Details.Paste")
#define CMD_DETAILS_DELETE                               32693
TAVRO_COMMAND(CMD_DETAILS_DELETE, L"Details.Delete")
#define CMD_DETAILS_EDIT                                 32694
TAVRO_COMMAND(CMD_DETAILS_EDIT, L"Details.Edit")

// ---- Script editor and script commands
#define CMD_SCRIPT_FIND_NEXT                             32606
TAVRO_COMMAND(CMD_SCRIPT_FIND_NEXT, nullptr)
#define CMD_SCRIPT_FIND_NEXT_LIKE_THIS                   32607
TAVRO_COMMAND(CMD_SCRIPT_FIND_NEXT_LIKE_THIS, nullptr)
#define CMD_SCRIPT_FIND_PREV                             32608
TAVRO_COMMAND(CMD_SCRIPT_FIND_PREV, nullptr)
#define CMD_SCRIPT_FIND_PREV_LIKE_THIS                   32609
TAVRO_COMMAND(CMD_SCRIPT_FIND_PREV_LIKE_THIS, nullptr)
#define CMD_SCRIPT_FIND_IN_SCRIPT                        32630
TAVRO_COMMAND(CMD_SCRIPT_FIND_IN_SCRIPT, nullptr)
#define CMD_SCRIPT_COMPILE                               32631
TAVRO_COMMAND(CMD_SCRIPT_COMPILE, nullptr)
#define CMD_SCRIPT_RUN                                   32632
TAVRO_COMMAND(CMD_SCRIPT_RUN, nullptr)
#define CMD_SCRIPT_NEW_TEMPLATE                          32633
TAVRO_COMMAND(CMD_SCRIPT_NEW_TEMPLATE, nullptr)
#define CMD_SCRIPT_SWITCH_TO_SCRIPT_B                    32634
TAVRO_COMMAND(CMD_SCRIPT_SWITCH_TO_SCRIPT_B, nullptr)
#define CMD_SCRIPT_RUN_FILE                              33118  // run the script file
TAVRO_COMMAND(CMD_SCRIPT_RUN_FILE, nullptr)
// The scripting host's command objects:
#define CMD_SCRIPT_FIRST                                 40300
#define CMD_SCRIPT_LAST                                  40500
TAVRO_COMMAND_RANGE(CMD_SCRIPT_FIRST, CMD_SCRIPT_LAST, nullptr)

// ---- Video preview
#define CMD_VIDEO_PREVIEW_SPLIT_SCREEN                   32785  // split-screen view
TAVRO_COMMAND(CMD_VIDEO_PREVIEW_SPLIT_SCREEN, nullptr)
#define CMD_VIDEO_PREVIEW_QUALITY                        32787  // preview quality
TAVRO_COMMAND(CMD_VIDEO_PREVIEW_QUALITY, nullptr)
#define CMD_VIDEO_PREVIEW_OVERLAYS                       32788  // overlays
TAVRO_COMMAND(CMD_VIDEO_PREVIEW_OVERLAYS, nullptr)
#define CMD_VIDEO_PREVIEW_TRIMMER_EXTERNAL               32790  // the trimmer's video on the external device
TAVRO_COMMAND(CMD_VIDEO_PREVIEW_TRIMMER_EXTERNAL, nullptr)
#define CMD_VIDEO_PREVIEW_EXTERNAL_MONITOR_TOGGLE        32792
TAVRO_COMMAND(CMD_VIDEO_PREVIEW_EXTERNAL_MONITOR_TOGGLE, L"VideoPreview.ExternalMonitorToggle")
// The preview qualities:
#define CMD_VIDEO_PREVIEW_QUALITY_MODE_FIRST             44720
#define CMD_VIDEO_PREVIEW_QUALITY_MODE_LAST              44723
TAVRO_COMMAND_RANGE(CMD_VIDEO_PREVIEW_QUALITY_MODE_FIRST, CMD_VIDEO_PREVIEW_QUALITY_MODE_LAST, nullptr)
#define CMD_VIDEO_PREVIEW_752                            44752  // a video preview command
TAVRO_COMMAND(CMD_VIDEO_PREVIEW_752, nullptr)

// ---- Tool windows, toolbars, the time display, the error log and the rest
#define CMD_CANCEL_JOB                                   2  // cancel the running job (the dialog's IDCANCEL)
TAVRO_COMMAND(CMD_CANCEL_JOB, nullptr)
#define CMD_LOG_CLEAR                                    32053  // the error log's toolbar: clear
TAVRO_COMMAND(CMD_LOG_CLEAR, nullptr)
// The plug-in explorer's context menus (tracked by the explorer itself):
#define CMD_EXPLORER_TREE_VIEW                           32048  // show or hide the folder tree
TAVRO_COMMAND(CMD_EXPLORER_TREE_VIEW, nullptr)
#define CMD_EXPLORER_DELETE                              CMD_LOG_CLEAR  // delete the selected items (shares the error log's number)
#define CMD_EXPLORER_RENAME                              32054  // rename the focused item
TAVRO_COMMAND(CMD_EXPLORER_RENAME, nullptr)
#define CMD_EXPLORER_REFRESH                             32055  // read the plug-in tree again
TAVRO_COMMAND(CMD_EXPLORER_REFRESH, nullptr)
#define CMD_EXPLORER_NEW_FOLDER                          32056  // a new folder in the current one
TAVRO_COMMAND(CMD_EXPLORER_NEW_FOLDER, nullptr)
#define CMD_TIMELINE_THUMBNAILS_READY                    32200  // the strip's video thumbnails are ready
TAVRO_COMMAND(CMD_TIMELINE_THUMBNAILS_READY, nullptr)
#define CMD_DOCK_FLOAT_TOGGLE                            32201  // a tool window's system menu: float (to the active document window from the menu bar)
TAVRO_COMMAND(CMD_DOCK_FLOAT_TOGGLE, nullptr)
// The system commands the menu bar passes to the active document window:
#define CMD_DOCUMENT_WINDOW_FIRST                        CMD_DOCK_FLOAT_TOGGLE
#define CMD_DOCUMENT_WINDOW_LAST                         CMD_DOCK_TOOLBAR_STYLE
TAVRO_COMMAND_RANGE(CMD_DOCUMENT_WINDOW_FIRST, CMD_DOCUMENT_WINDOW_LAST, nullptr)
#define CMD_DOCK_ALLOW_DOCKING                           32202  // a tool window's system menu: allow docking
TAVRO_COMMAND(CMD_DOCK_ALLOW_DOCKING, nullptr)
#define CMD_DOCK_TOOLBAR_STYLE                           32203  // a tool window's system menu: toolbar style
TAVRO_COMMAND(CMD_DOCK_TOOLBAR_STYLE, nullptr)
#define CMD_DOCK_MAXIMIZE_IN_COLUMN                      32204  // a tool window's gripper: maximise in its column
TAVRO_COMMAND(CMD_DOCK_MAXIMIZE_IN_COLUMN, nullptr)
// The time display's modes 0 to 3:
#define CMD_TIME_DISPLAY_MODE_FIRST                      32205
#define CMD_TIME_DISPLAY_MODE_LAST                       32208
TAVRO_COMMAND_RANGE(CMD_TIME_DISPLAY_MODE_FIRST, CMD_TIME_DISPLAY_MODE_LAST, nullptr)
#define CMD_TIME_DISPLAY_DEFAULT_TEXT                    32779  // the time display: text colour back to its default
TAVRO_COMMAND(CMD_TIME_DISPLAY_DEFAULT_TEXT, nullptr)
#define CMD_TIME_DISPLAY_CHOOSE_TEXT                     32780  // the time display: choose the text colour
TAVRO_COMMAND(CMD_TIME_DISPLAY_CHOOSE_TEXT, nullptr)
#define CMD_TIME_DISPLAY_DEFAULT_BACKGROUND              32781  // the time display: background back to its default
TAVRO_COMMAND(CMD_TIME_DISPLAY_DEFAULT_BACKGROUND, nullptr)
#define CMD_TIME_DISPLAY_CHOOSE_BACKGROUND               32782  // the time display: choose the background colour
TAVRO_COMMAND(CMD_TIME_DISPLAY_CHOOSE_BACKGROUND, nullptr)
#define CMD_LOG_COPY                                     33051  // the error log's toolbar: copy (the log's own numbering)
TAVRO_COMMAND(CMD_LOG_COPY, nullptr)
#define CMD_LOG_HELP                                     33052  // the error log's toolbar: help (the log's own numbering)
TAVRO_COMMAND(CMD_LOG_HELP, nullptr)
#define CMD_TIMELINE_TOOLBAR_MORE                        33299  // the timeline toolbar's overflow button
TAVRO_COMMAND(CMD_TIMELINE_TOOLBAR_MORE, nullptr)
#define CMD_PREVIEW_TOOLBAR_MORE                         33412  // the preview toolbar's overflow button
TAVRO_COMMAND(CMD_PREVIEW_TOOLBAR_MORE, nullptr)
// The external control commands:
#define CMD_EXTERNAL_CONTROL_FIRST                       44540
#define CMD_EXTERNAL_CONTROL_LAST                        44556
TAVRO_COMMAND_RANGE(CMD_EXTERNAL_CONTROL_FIRST, CMD_EXTERNAL_CONTROL_LAST, nullptr)
#define CMD_EXTENSIONS_EDIT                              44760  // the Edit menu's extensions placeholder
TAVRO_COMMAND(CMD_EXTENSIONS_EDIT, nullptr)
#define CMD_EXTENSIONS_VIEW                              44761  // the View menu's extensions placeholder
TAVRO_COMMAND(CMD_EXTENSIONS_VIEW, nullptr)
#define CMD_EXTENSIONS_TOOLS                             44762  // the Tools menu's extensions placeholder
TAVRO_COMMAND(CMD_EXTENSIONS_TOOLS, nullptr)
#define CMD_EXTENSIONS_764                               44764  // the last popup class's first item
TAVRO_COMMAND(CMD_EXTENSIONS_764, nullptr)
// The bus rows and the keyframe lanes:
#define CMD_KEYFRAME_LANE_DELETE                         32913  // a keyframe lane's menu: delete the keyframe
TAVRO_COMMAND(CMD_KEYFRAME_LANE_DELETE, nullptr)
#define CMD_KEYFRAME_LANE_ADD                            32914  // a keyframe lane's menu: add a keyframe (expand collapsed lanes)
TAVRO_COMMAND(CMD_KEYFRAME_LANE_ADD, nullptr)
#define CMD_BUS_ROWS_SCROLL_TO_FOCUS                     33008  // the focused bus row scrolls into view
TAVRO_COMMAND(CMD_BUS_ROWS_SCROLL_TO_FOCUS, nullptr)
#define CMD_BUS_PROPERTIES                               33300  // a soft synth's properties
TAVRO_COMMAND(CMD_BUS_PROPERTIES, nullptr)
#define CMD_BUS_SEND_FX                                  33301  // an FX send's effects
TAVRO_COMMAND(CMD_BUS_SEND_FX, nullptr)
#define CMD_BUS_HIDE_IN_MIXER                            44767  // hide the selected buses in the mixer
TAVRO_COMMAND(CMD_BUS_HIDE_IN_MIXER, nullptr)
#define CMD_BUS_STRIP_NARROW                             33223  // a driver's console shows the bus's strip narrow
TAVRO_COMMAND(CMD_BUS_STRIP_NARROW, nullptr)
#define CMD_BUS_STRIP_STANDARD                           33224  // ... at its standard width
TAVRO_COMMAND(CMD_BUS_STRIP_STANDARD, nullptr)
#define CMD_BUS_STRIP_WIDE                               33225  // ... wide
TAVRO_COMMAND(CMD_BUS_STRIP_WIDE, nullptr)
// ---- The media pool's media menu and the Explorer pane (their own menus)
#define CMD_MEDIAPOOL_OPEN_IN_TRIMMER                    32735  // open the selected media in the trimmer
TAVRO_COMMAND(CMD_MEDIAPOOL_OPEN_IN_TRIMMER, nullptr)
#define CMD_MEDIAPOOL_OPEN_PARENT_IN_TRIMMER             33012  // the same, showing a sub-clip's parent media
TAVRO_COMMAND(CMD_MEDIAPOOL_OPEN_PARENT_IN_TRIMMER, nullptr)
#define CMD_MEDIAPOOL_ADD_AS_CD_TRACK                    33011  // add the selected media to the audio-CD layout
TAVRO_COMMAND(CMD_MEDIAPOOL_ADD_AS_CD_TRACK, nullptr)
#define CMD_MEDIAPOOL_SELECT_TIMELINE_EVENTS             32916  // select the timeline's events of the selected media
TAVRO_COMMAND(CMD_MEDIAPOOL_SELECT_TIMELINE_EVENTS, nullptr)
#define CMD_MEDIAPOOL_PROPERTIES                         32748  // the focused media's properties
TAVRO_COMMAND(CMD_MEDIAPOOL_PROPERTIES, nullptr)
#define CMD_MEDIAPOOL_MEDIA_FX                           32774  // the focused media's effect chain
TAVRO_COMMAND(CMD_MEDIAPOOL_MEDIA_FX, nullptr)
#define CMD_MEDIAPOOL_STABILIZE                          33281  // stabilize the selected media
TAVRO_COMMAND(CMD_MEDIAPOOL_STABILIZE, nullptr)
#define CMD_MEDIAPOOL_REPLACE                            32121  // replace the focused media by another file
TAVRO_COMMAND(CMD_MEDIAPOOL_REPLACE, nullptr)
#define CMD_MEDIAPOOL_STEREO_PAIR                        33410  // pair two video media as a stereoscopic 3D sub-clip
TAVRO_COMMAND(CMD_MEDIAPOOL_STEREO_PAIR, nullptr)
// The red-eye region menu of the red-eye window: delete the region, delete every region.
#define CMD_REDEYE_DELETE_ALL                            44652
TAVRO_COMMAND(CMD_REDEYE_DELETE_ALL, nullptr)
// The Explorer's views: tree, regions, summary, details, all files.
#define CMD_EXPLORER_VIEW_FIRST                          32048
#define CMD_EXPLORER_VIEW_LAST                           32052
TAVRO_COMMAND_RANGE(CMD_EXPLORER_VIEW_FIRST, CMD_EXPLORER_VIEW_LAST, nullptr)
// The Explorer's delete shares its number with the error log's clear (each in its own menu).
#define CMD_EXPLORER_DELETE                              CMD_LOG_CLEAR
// The Explorer's item commands: rename, refresh, new folder, properties, add folder to favourites.
#define CMD_EXPLORER_RENAME                              32054
#define CMD_EXPLORER_FAVORITES_ADD                       32058
TAVRO_COMMAND_RANGE(CMD_EXPLORER_RENAME, CMD_EXPLORER_FAVORITES_ADD, nullptr)
// Add to the project media, explore, audio editor, play, open in player,
// image editor (the event menu's open in image editor shares the number), open the project.
#define CMD_EXPLORER_ADD_TO_PROJECT                      32061
#define CMD_EXPLORER_OPEN_PROJECT                        32067
TAVRO_COMMAND_RANGE(CMD_EXPLORER_ADD_TO_PROJECT, CMD_EXPLORER_OPEN_PROJECT, nullptr)
// The drag-and-drop menu: copy here, move here, create a shortcut.
#define CMD_EXPLORER_DROP_FIRST                          32070
#define CMD_EXPLORER_DROP_LAST                           32072
TAVRO_COMMAND_RANGE(CMD_EXPLORER_DROP_FIRST, CMD_EXPLORER_DROP_LAST, nullptr)
