// The texts a new script starts from in the script editor, one for each
// language the engines here run: the objects a script mostly uses named,
// an output helper, and a marker where the user's code goes (the editor
// selects it, so typing replaces it). Lines end with CR LF.
#pragma once

// Null for a language without a template here (C# and VB.NET need the .NET runtime).
const wchar_t* ScriptTemplate_Text(int language);
// The marker inside the template's text; null as the text.
const wchar_t* ScriptTemplate_Marker(int language);
