#version 330 core
// Shadow pass: parts as the light sees them, one instance per part; only
// depth is kept.
layout (location = 0) in vec3 aPos;
layout (location = 2) in mat4 aModel; // per part, locations 2 to 5

uniform mat4 lightSpaceMatrix;

void main()
{
    gl_Position = lightSpaceMatrix * (aModel * vec4(aPos, 1.0));
}
